#pragma once
// Turns the sources of an argument vector into the streams of the output: one video stream (stream 0), then the
// audio streams in argument order, then the bitmap-subtitle streams in argument order. A "--joinFile", or a second
// "-v", starts the next join group, whose streams continue those of the first group one by one.

#include "joindle/arguments.h"
#include "joindle/sources/source_stream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace joindle {

struct OutputStreamPlan {
  StreamDescription description;                        // from the first group's source
  std::vector<std::unique_ptr<SourceStream>> segments;  // one source per join group, in group order
};

struct MuxPlan {
  std::vector<OutputStreamPlan> streams;
  std::vector<uint32_t> groupVideoFrames;  // video chunks of each join group
  uint64_t sourceBytes = 0;                // what will be copied, for progress
};

// Opens every source and checks that the sources fit together. Throws JoindleError.
MuxPlan planMux(const JoindleArguments& args);

}  // namespace joindle
