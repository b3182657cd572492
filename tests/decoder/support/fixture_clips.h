// The video clips of tests/data/video, read as chunks of their video stream.
#pragma once

#include "tools/nubra_dec/video_source.h"

#include <string>
#include <vector>

namespace nubra::test {

// Path of a clip in tests/data/video ("ip_cif" -> ".../ip_cif.avi").
std::string clipPath(const std::string& name);
// The video chunks of a clip; fails the calling test when the clip cannot be read.
tools::VideoSource loadClip(const std::string& name);
// Names of every clip of the corpus.
const std::vector<std::string>& corpusClips();

}  // namespace nubra::test
