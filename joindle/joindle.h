#pragma once
// One muxing run: the argument vector in, the media file out, progress and errors through the caller's callback.

#include "pemu/progress_callback.h"

#include <cstdint>

namespace joindle {

struct JoindleSettings {
  // A RIFF part is closed before it would pass this size, and the movie data go on in an "AVIX" part. Tests lower
  // it to see parts without writing gigabytes.
  uint64_t partSizeLimit = 1ull << 30;
};

// Progress goes as callback(context, current, 100, NULL) with current rising to 100, the last call made once the
// file is complete; an error as callback(context, 0, 0, message). Returns 0 on success, 1 on failure, when no
// output (and, for an appended title, no added byte) is left behind. Never throws.
int runJoindle(int argc, const char* const* argv, ProgressCallback callback, void* context,
               const JoindleSettings& settings = {});

}  // namespace joindle
