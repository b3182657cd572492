/*
 * Holds the less frequent bit reader operations: alignment, stuffing, start-code and resync-marker
 * tests. Peeks leave the position alone, while the skip functions move it.
 */
#include "decoder/bitstream/bit_reader.h"

namespace nubra::bitstream {

int byteAlign(BitReader& r) {
  // The outer mask turns 8 into 0 on a byte boundary.
  const int n = (8 - int(r.position & 7)) & 7;
  skipBits(r, n);
  return n;
}

void skipStuffing(BitReader& r) {
  skipBits(r, 1);
  byteAlign(r);
}

namespace {

// The `count` bits (1..32) after `skip` bits.
uint32_t peekAfter(const BitReader& r, int skip, int count) {
  return uint32_t((bitsFrom(r, r.position + uint64_t(int64_t(skip))) >> 1) >> (63 - count));
}

}  // namespace

int startCodePrefixAfter(const BitReader& r, int skip) { return peekAfter(r, skip, 24) == 1 ? 1 : 0; }

int skipResyncMarker(BitReader& r, bool resyncMarkerDisable, int resyncMarkerLength) {
  if (resyncMarkerDisable) return 0;
  if (peekBits(r, resyncMarkerLength) != 1) return 0;
  byteAlign(r);
  skipBits(r, resyncMarkerLength);
  return 1;
}

int ceilLog2(uint32_t x) {
  // Also keeps 0 away from __builtin_clz, whose result is undefined there.
  if (x <= 1) return 0;
  const int high = 31 - __builtin_clz(x);
  return (x & (x - 1)) ? high + 1 : high;
}

}  // namespace nubra::bitstream
