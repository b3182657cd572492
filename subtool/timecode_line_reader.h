#pragma once
// Reads a timecode file line by line. A line ends at LF; one CR before it is dropped, so files written with CR LF
// and with LF read alike. A line longer than the reader's limit is cut at the limit, marked, and the rest of it is
// skipped, so a file of any size costs no more memory than its longest permitted line.

#include "platform/file.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct TimecodeLine {
  std::string text;         // without its line end, at most the limit
  bool tooLong = false;     // the line held more characters than the limit
  bool terminated = false;  // a line end followed it (false only for a last line that meets the end of the file)
};

class TimecodeLineReader {
 public:
  // Opens an existing file; a missing name or a folder is refused.
  TimecodeLineReader(const std::string& path, size_t limit);

  bool isOpen() const { return fd_.valid(); }
  // The next line, or none at the end of the file (or on a read error).
  std::optional<TimecodeLine> next();

 private:
  bool fill();

  platform::UniqueFd fd_;
  size_t limit_;
  std::vector<char> buffer_;
  size_t position_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
};
