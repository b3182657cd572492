#include "subtool/timecode_line_reader.h"

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

TimecodeLineReader::TimecodeLineReader(const std::string& path, size_t limit) : limit_(limit) {
  fd_.reset(platform::openFile(path, platform::OpenMode::ReadOnly));
  buffer_.resize(kBufferSize);
}

bool TimecodeLineReader::fill() {
  if (ended_ || !fd_.valid()) return false;
  const int64_t got = platform::readFully(fd_.get(), buffer_.data(), buffer_.size());
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  position_ = 0;
  filled_ = static_cast<size_t>(got);
  return true;
}

std::optional<TimecodeLine> TimecodeLineReader::next() {
  TimecodeLine line;
  size_t length = 0;  // characters of the line seen, kept or not
  bool any = false;
  bool pendingCr = false;  // a CR seen last; dropped only when LF follows
  for (;;) {
    if (position_ == filled_ && !fill()) break;
    any = true;
    const char c = buffer_[position_++];
    if (c == '\n') {
      line.terminated = true;
      break;
    }
    if (pendingCr) {
      ++length;
      if (line.text.size() < limit_) line.text.push_back('\r');
    }
    pendingCr = c == '\r';
    if (pendingCr) continue;
    ++length;
    if (line.text.size() < limit_) line.text.push_back(c);
  }
  if (!any) return std::nullopt;
  // A CR at the very end of the file is dropped like the CR of a CR LF.
  line.tooLong = length > limit_;
  return line;
}
