#pragma once
// Copies the chunks of every output stream into the writer in the order a player and the certification checker
// expect: before each video chunk, the audio chunks that start before that frame ends (so every audio stream has
// a chunk before the first video chunk and audio never runs far ahead of the video), and the subtitle packets
// whose start lies at least three frames ahead (a menu video gets all its packets before its first frame); what
// is left after the last video chunk follows in time order.

#include "joindle/mux_plan.h"
#include "joindle/output/avi_writer.h"
#include "joindle/output/output_file.h"

#include <functional>

namespace joindle {

// Video frames a subtitle packet must precede the frame at which it starts.
inline constexpr int64_t kSubtitleLeadFrames = 3;

struct InterleaveOptions {
  bool menuVideo = false;
  // Called with the bytes copied so far.
  std::function<void(uint64_t)> progress;
};

void interleave(MuxPlan& plan, AviWriter& writer, OutputFile& file, const InterleaveOptions& options);

}  // namespace joindle
