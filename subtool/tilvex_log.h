#pragma once
// The subtitle track tool's log "tilvez.log": plain lines, each written through at once, so that after any
// failure the log shows how far the run came.

#include "platform/file.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kTilvexLogName = "tilvez.log";

class TilvexLog {
 public:
  // Creates the file anew, in place of any older one; false when it cannot be created.
  bool create(const std::string& path);
  // Writes the text and a line end. Lines after close, or after a write failed, are dropped: the log is a
  // report and never stops a run.
  void line(std::string_view text);
  void close() { fd_.reset(); }

 private:
  platform::UniqueFd fd_;
};
