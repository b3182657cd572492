#pragma once
// The time text at the head of every Quib subtitle packet: 27 characters "[hh:mm:ss.mmm-hh:mm:ss.mmm]" (menu packets
// put ":" before the milliseconds). Quib files carry no frame rate, so the muxer times each packet by this text.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace joindle {

inline constexpr size_t kQuibTimeTextBytes = 27;

// The start time in milliseconds, read from the digits at their fixed places as the certification checker reads
// them; none when the packet is shorter than the text or a digit place holds something else.
std::optional<int64_t> quibStartMilliseconds(const uint8_t* packet, size_t size);

// Moves both times of the text by `offsetMs`, keeping every other character. A time whose minutes or seconds are
// out of range (the open end "99:99:99:999" of menu packets) stays as it is, and so does a time that would pass
// 99 hours. False when the packet holds no time text.
bool shiftQuibTimeText(uint8_t* packet, size_t size, int64_t offsetMs);

}  // namespace joindle
