// The decoder's bit reader: most significant bit first over one chunk. The reader keeps only its position; a peek
// loads the eight bytes from the position's byte in one unaligned load, so that any peek of up to 32 bits is one
// load and two shifts, and a skip is one addition.
//
// Reads never leave the chunk: the last eight bytes and anything past the end go through a bounded fetch that
// yields zero bytes past the end, so chunks of any length (also shorter than 8 bytes) are readable, and a parser
// that runs over the end sees zeros. Running over is detected afterwards from bitsLeft(), which goes negative.
#pragma once

#include <cstdint>
#include <cstring>

namespace nubra::bitstream {

struct BitReader {
  // Work area of the block decoders: the 64 coefficients of the block being decoded, in raster order. It lives
  // here, beside the reader, because every block decoder uses both.
  alignas(16) int16_t block[64];

  const uint8_t* buffer;  // first byte of the chunk
  uint32_t length;        // bytes of the chunk
  uint64_t position;      // bits consumed since the chunk's start; may pass its end
};

namespace detail {

// The eight bytes from byte offset `offset` on as one big-endian word, bytes past the end as 0, one by one.
inline uint64_t loadBoundedTail(const BitReader& r, uint64_t offset) {
  uint64_t word = 0;
  for (uint64_t i = 0; i < 8; ++i) word = word << 8 | (offset + i < r.length ? r.buffer[offset + i] : 0u);
  return word;
}

}  // namespace detail

// The 64-bit big-endian word at byte offset `offset` of the chunk; bytes past the end read as 0.
inline uint64_t loadWord64(const BitReader& r, uint64_t offset) {
  if (offset + 8 <= r.length) {
    uint64_t word;
    std::memcpy(&word, r.buffer + offset, 8);
    return __builtin_bswap64(word);
  }
  return detail::loadBoundedTail(r, offset);
}

// The 32-bit big-endian word at byte offset `offset` of the chunk; bytes past the end read as 0.
inline uint32_t loadWord(const BitReader& r, uint64_t offset) {
  if (offset + 4 <= r.length) {
    uint32_t word;
    std::memcpy(&word, r.buffer + offset, 4);
    return __builtin_bswap32(word);
  }
  return uint32_t(detail::loadBoundedTail(r, offset) >> 32);
}

// Points the reader at a chunk.
inline void initBitReader(BitReader& r, const uint8_t* buffer, uint32_t length) {
  r.buffer = buffer;
  r.length = buffer ? length : 0;
  r.position = 0;
}

// At least 57 bits from bit position p on, most significant first (the bits of p's byte before p dropped).
inline uint64_t bitsFrom(const BitReader& r, uint64_t p) { return loadWord64(r, p >> 3) << (p & 7); }

// The next n bits (1..32) without consuming them.
inline uint32_t peekBits(const BitReader& r, int n) {
  // Two shifts, so that n = 0 gives 0.
  return uint32_t((bitsFrom(r, r.position) >> 1) >> (63 - n));
}

// Consumes n bits (n >= 0).
inline void skipBits(BitReader& r, int n) { r.position += uint64_t(n); }

// Reads n bits (1..32).
inline uint32_t readBits(BitReader& r, int n) {
  const uint32_t value = peekBits(r, n);
  skipBits(r, n);
  return value;
}

inline uint32_t readBit(BitReader& r) { return readBits(r, 1); }

// The reader's bits from its position on in one 64-bit register, for loops that read many short codes: a peek is
// one shift, a skip one shift, and a word is loaded once 32 bits of it were used. A window takes the reader's
// position when made and gives it back with writeBack; the reader must not move in between.
class BitWindow {
 public:
  explicit BitWindow(const BitReader& r)
      : reader_(&r), window_(bitsFrom(r, r.position)), valid_(64 - int(r.position & 7)), offset_((r.position >> 3) + 8) {}

  // The next n bits (1..32), without consuming them.
  uint32_t peek(int n) const { return uint32_t(window_ >> (64 - n)); }
  // Consumes n bits (0..32).
  void skip(int n) {
    window_ <<= n;
    valid_ -= n;
    if (valid_ < 32) {
      window_ |= uint64_t(loadWord(*reader_, offset_)) << (32 - valid_);
      offset_ += 4;
      valid_ += 32;
    }
  }
  // Moves the reader to the window's position.
  void writeBack(BitReader& r) const { r.position = offset_ * 8 - uint64_t(valid_); }

 private:
  const BitReader* reader_;
  uint64_t window_;  // the next valid_ bits, most significant first; zeros below them
  int valid_;        // 32..64
  uint64_t offset_;  // byte offset of the next word to load
};

// Bits consumed since the start of the chunk.
inline int64_t bitsConsumed(const BitReader& r) { return int64_t(r.position); }

// Bits not yet consumed; negative once the parsers have read beyond the chunk.
inline int64_t bitsLeft(const BitReader& r) { return int64_t(r.length) * 8 - bitsConsumed(r); }

// Byte offset of the byte the position stands in (or the next byte when aligned).
inline uint32_t bytePosition(const BitReader& r) { return uint32_t(bitsConsumed(r) >> 3); }

inline bool isByteAligned(const BitReader& r) { return (r.position & 7) == 0; }

// Skips to the next byte boundary; the number of bits skipped (0..7).
int byteAlign(BitReader& r);

// Skips one bit, then to the next byte boundary: 1..8 bits (next_start_code stuffing).
void skipStuffing(BitReader& r);

namespace detail {

// The tests after a macroblock read one 64-bit load of the bits from the position (at least 57 of them) and work
// on it alone: the stuffing (at most 8 bits) and what follows it (at most 32 bits) lie within.
struct Ahead {
  uint64_t bits;  // the bits from the position on, most significant first
  int toBoundary;  // bits to the next byte boundary, 0 on a boundary
};

inline Ahead aheadOf(const BitReader& r) { return {bitsFrom(r, r.position), (8 - int(r.position & 7)) & 7}; }

// The count bits (1..32) after skip bits (0..25).
inline uint32_t bitsAfter(const Ahead& a, int skip, int count) { return uint32_t(((a.bits << skip) >> 1) >> (63 - count)); }

// Whether the first n bits (1..8) are a '0' followed by n - 1 '1' bits.
inline bool validStuffingIn(const Ahead& a, int n) { return (a.bits >> (64 - n)) == (uint64_t{1} << (n - 1)) - 1; }

// The stuffing length, as stuffingLength gives it.
inline int stuffingIn(const Ahead& a) {
  if (a.toBoundary != 0) return a.toBoundary;
  return (a.bits >> 56) == 0x7F ? 8 : 0;
}

// Whether n bits of stuffing are acceptable here: n >= 1 and well formed, or n = 0 with a start code behind.
inline bool stuffingAcceptableIn(const Ahead& a, int n) {
  return n == 0 ? bitsAfter(a, 0, 24) == 1 : validStuffingIn(a, n);
}

}  // namespace detail

// Off a byte boundary: the bits to the next boundary (1..7). On a boundary: 8 when the next byte is 0x7F, else 0.
// (Inline, as the tests below: the macroblock loops ask after every macroblock.)
inline int stuffingLength(const BitReader& r) { return detail::stuffingIn(detail::aheadOf(r)); }

// 1 when the next n bits (n >= 1) are a '0' followed by n - 1 '1' bits; nothing is consumed.
inline int isValidStuffing(const BitReader& r, int n) {
  if (n < 1 || n > 32) return 0;
  const uint32_t expected = n == 32 ? 0x7FFFFFFFu : (1u << (n - 1)) - 1;
  return peekBits(r, n) == expected ? 1 : 0;
}

// 1 when the next 24 bits after `skip` bits are the start-code prefix 00 00 01.
int startCodePrefixAfter(const BitReader& r, int skip);

// 0, 1 (a resync marker follows the stuffing) or 2 (the zeros of a start-code prefix follow it). Always 0 when
// resync markers are disabled or the stuffing is not valid. Empty stuffing (on a byte boundary, no 0x7F byte)
// counts as valid only where a start-code prefix follows. resyncMarkerLength is 1..32.
inline int resyncMarkerFollows(const BitReader& r, bool resyncMarkerDisable, int resyncMarkerLength) {
  if (resyncMarkerDisable) return 0;
  const detail::Ahead a = detail::aheadOf(r);
  const int n = detail::stuffingIn(a);
  if (!detail::stuffingAcceptableIn(a, n)) return 0;
  const uint32_t value = detail::bitsAfter(a, n, resyncMarkerLength);
  return value == 1 ? 1 : (value == 0 ? 2 : 0);
}

// Called with the stuffing already skipped: consumes a resync marker of resyncMarkerLength bits and gives 1, or
// gives 0 (markers disabled, or no marker here).
int skipResyncMarker(BitReader& r, bool resyncMarkerDisable, int resyncMarkerLength);

// The `count` bits (1..32) that follow the stuffing, or -1 when the stuffing is not valid (unless noCheck).
// Empty stuffing counts as valid only where a start-code prefix follows.
inline int64_t peekAfterStuffing(const BitReader& r, int count, bool noCheck) {
  const detail::Ahead a = detail::aheadOf(r);
  const int n = detail::stuffingIn(a);
  if (!noCheck && !detail::stuffingAcceptableIn(a, n)) return -1;
  return detail::bitsAfter(a, n, count);
}

// 1 when only stuffing remains before a start code: the three bytes from the first byte boundary at or after the
// position are 00 00 01 and the bits up to that boundary are valid stuffing (none on a boundary).
inline int atVopEnd(const BitReader& r) {
  const detail::Ahead a = detail::aheadOf(r);
  const uint32_t next24 = detail::bitsAfter(a, a.toBoundary, 24);
  if (next24 > 1) return 0;                           // neither 00 00 00 nor 00 00 01
  if (a.toBoundary == 0) return next24 == 1 ? 1 : 0;  // empty stuffing counts only before a start code
  return detail::validStuffingIn(a, a.toBoundary) ? 1 : 0;
}

// Bits needed to count x values: 0 for 0 and 1, else the index of the highest set bit, plus 1 when a lower bit is
// set (2 -> 1, 3 -> 2, 16 -> 4, 17 -> 5).
int ceilLog2(uint32_t x);

// Width of vop_time_increment and similar fields: ceilLog2(resolution), at least 1.
inline int timeIncrementBits(int32_t resolution) {
  const int bits = ceilLog2(uint32_t(resolution));
  return bits < 1 ? 1 : bits;
}

}  // namespace nubra::bitstream
