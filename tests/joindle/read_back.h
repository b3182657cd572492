#pragma once
// Reads a muxed file back for the tests: its streams, every data chunk in file order as the OpenDML indexes give
// it (checked against a walk over the chunk headers), the legacy idx1 entries, the RIFF parts and the children of
// the first RIFF; and the interleave rules the certification checker applies to the chunk order.

#include "joindle/sources/avi_source.h"
#include "joindle/sources/source_stream.h"
#include "tests/common/riff_tree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace joindle_test {

struct MuxedChunk {
  size_t stream = 0;
  uint32_t id = 0;
  uint64_t dataPosition = 0;
  uint32_t size = 0;
  bool keyFrame = false;
};

using TopChunk = avitest::RiffChunkAt;

struct MuxedFile {
  std::shared_ptr<const joindle::AviSourceFile> file;
  std::vector<joindle::StreamDescription> streams;
  std::vector<MuxedChunk> chunks;  // file order
  std::vector<MuxedChunk> idx1;
  std::vector<TopChunk> parts;      // the RIFF chunks of the file
  std::vector<TopChunk> firstPart;  // the children of the first RIFF
  uint32_t avihTotalFrames = 0;
  uint32_t avihStreams = 0;

  std::vector<MuxedChunk> ofStream(size_t stream) const;
  std::vector<uint8_t> data(const MuxedChunk& chunk) const;
};

// `useSuperIndex` false reads the chunks by the chunk headers alone (for a title copied out of a longer file, whose
// index positions count from the start of that file).
MuxedFile readMuxed(const std::string& path, bool useSuperIndex = true);

// Empty when the order keeps every rule, else the first broken rule.
std::string interleaveProblem(const MuxedFile& file);

}  // namespace joindle_test
