#pragma once
// The conversion a mux job runs for each text subtitle input: the SRT or MicroDVD file becomes a Quib subtitle
// file of its own in the job's private run folder.

#include "muxer/subtitles/ps_converter.h"

#include <cstdint>
#include <string>

struct TextSubtitleConversion {
  std::u16string quibPath;  // the converted file; empty when the conversion failed
  std::string error;        // why it failed; empty on success
  bool succeeded() const { return error.empty(); }
};

// Converts inputPath for a frame of width x height into a new file in runFolder (a folder only this run writes
// to, such as one made by platform::createTempDirectory). The file is named after the input's base name with a
// unique part, created exclusively, so that inputs of the same base name from different folders never share a
// file. Warnings and skipped subtitles go to `messages` (standard output when empty). On failure no file is left.
TextSubtitleConversion convertTextSubtitleFile(const std::u16string& inputPath, const std::string& runFolder,
                                               int32_t width, int32_t height, SubtitleMessageSink messages = {});

// The file name of a path without its folder (either separator) and without its extension.
std::u16string subtitleBaseName(const std::u16string& path);
