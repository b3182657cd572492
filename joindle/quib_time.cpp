/*
 * Reads and rewrites, in place, the two fixed-width times at the head of a subtitle packet. A
 * readable start time decides whether the packet counts as having a time text; after that each
 * time is shifted on its own, so one may move while the other stays.
 */
#include "joindle/quib_time.h"

#include <cstdio>

namespace joindle {

namespace {

constexpr size_t kStartTime = 1;
constexpr size_t kEndTime = 14;

struct TimeFields {
  int hours, minutes, seconds, millis;
};

std::optional<int> digits(const uint8_t* p, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return std::nullopt;
    value = value * 10 + (p[i] - '0');
  }
  return value;
}

// "hh:mm:ss.mmm" at `p`, separators not examined.
std::optional<TimeFields> readTime(const uint8_t* p) {
  const auto h = digits(p, 2), m = digits(p + 3, 2), s = digits(p + 6, 2), ms = digits(p + 9, 3);
  if (!h || !m || !s || !ms) return std::nullopt;
  return TimeFields{*h, *m, *s, *ms};
}

int64_t milliseconds(const TimeFields& t) {
  return t.hours * 3600000LL + t.minutes * 60000LL + t.seconds * 1000LL + t.millis;
}

void shiftTime(uint8_t* p, int64_t offsetMs) {
  const auto time = readTime(p);
  if (!time || time->minutes > 59 || time->seconds > 59) return;
  // For example 00:59:59.900 moved by 200 ms is 3599900 + 200 = 3600100, which is written back as
  // 01:00:00.100.
  const int64_t shifted = milliseconds(*time) + offsetMs;
  if (shifted < 0 || shifted >= 100 * 3600000LL) return;
  // Room for the widest field, three digits, and the terminator; only the digits are copied, so
  // the separators survive.
  char text[4];
  const auto put = [&](uint8_t* at, int64_t value, int width) {
    std::snprintf(text, sizeof text, "%0*d", width, static_cast<int>(value));
    for (int i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(text[i]);
  };
  put(p, shifted / 3600000, 2);
  put(p + 3, shifted / 60000 % 60, 2);
  put(p + 6, shifted / 1000 % 60, 2);
  put(p + 9, shifted % 1000, 3);
}

}  // namespace

std::optional<int64_t> quibStartMilliseconds(const uint8_t* packet, size_t size) {
  if (size < kQuibTimeTextBytes) return std::nullopt;
  const auto time = readTime(packet + kStartTime);
  if (!time) return std::nullopt;
  return milliseconds(*time);
}

bool shiftQuibTimeText(uint8_t* packet, size_t size, int64_t offsetMs) {
  if (!quibStartMilliseconds(packet, size)) return false;
  shiftTime(packet + kStartTime, offsetMs);
  shiftTime(packet + kEndTime, offsetMs);
  return true;
}

}  // namespace joindle
