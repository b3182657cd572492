#pragma once
// MPEG audio (layers I to III, MPEG-1, MPEG-2 and MPEG-2.5) and AC-3 elementary stream files as sources: ID3 tags
// are skipped, the file is split into frames by their headers, and every frame becomes one chunk, so that each
// chunk's duration is exact and the stream is described in the variable-bitrate way (sample size 0, scale = samples
// per frame, rate = sample rate).

#include "joindle/sources/source_stream.h"

#include <memory>
#include <string>

namespace joindle {

// Throws JoindleError when the file holds no MPEG audio or AC-3 frames.
std::unique_ptr<SourceStream> openElementaryAudio(const std::string& path);

}  // namespace joindle
