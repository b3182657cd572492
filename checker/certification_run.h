#pragma once
// One certification run over one AVI or media file: the streams are read, the video's headers are decoded in a
// beginning pass, every chunk is checked in an all-chunks pass (idx1, VOLs, VBV, bitrate window, audio and
// subtitle checks), the final tests print "Result: PASS" or "Result: FAIL", and the video is fitted to the
// requested profile. The report goes to the run's output stream.

#include "checker/check_state.h"
#include "checker/video_decoder.h"
#include "pemu/progress_callback.h"

#include <cstdio>
#include <string>

namespace vettle {

struct RunOptions {
  std::string path;
  std::string profile = "HT";
  bool errors = false;  // --error
  bool vbv = false;     // --vbv
  bool fast = false;    // --fast
  std::FILE* out = stdout;
  VideoDecoderFactory makeDecoder;  // the decoder of the run; null: none (every decode fails)
  ProgressCallback callback = nullptr;
  void* context = nullptr;
};

// 0 when the file passed, 1 when it failed (also when it could not be opened: summary.opened is then false).
// Everything the run allocates, the decoder instance included, is released before it returns.
int runCertificationCheck(const RunOptions& options, CheckSummary& summary);

// The final tests and their numbered lines; the number of lines printed.
int reportFinalTests(const CheckState& state);

}  // namespace vettle
