// The chunks of one video stream: from an AVI file (the first video stream, in file order) or from a raw
// elementary stream (split before every VOP, short-header picture or VOL start code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nubra::tools {

using Chunk = std::vector<uint8_t>;

struct VideoSource {
  std::vector<Chunk> chunks;
  std::string eightCC;  // handler and compression FourCCs (AVI only)
  int32_t width = 0, height = 0;
};

// Reads the video chunks of an AVI file. false (with a message) when the file cannot be read as AVI, or when one
// of its video chunks claims more bytes than its list and the file hold, or cannot be read (the message names the
// file, the chunk and its position). No buffer is sized by a chunk before its size has been checked.
bool readAviVideo(const std::string& path, VideoSource* source, std::string* error);

// Splits a raw MPEG-4 or short-header stream into chunks of one picture each.
std::vector<Chunk> splitElementaryStream(const std::vector<uint8_t>& data);

// Reads a plain file: AVI when it starts with "RIFF", else a raw elementary stream. false, with a message, for a
// folder, a FIFO or a device (refused before anything is read, without waiting) and for a file that cannot be read.
bool readVideoSource(const std::string& path, VideoSource* source, std::string* error);

}  // namespace nubra::tools
