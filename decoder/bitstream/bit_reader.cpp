#include "decoder/bitstream/bit_reader.h"

namespace nubra::bitstream {

int byteAlign(BitReader& r) {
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

// Whether n bits of stuffing are acceptable here: n >= 1 and well formed, or n = 0 with a start code behind.
bool stuffingAcceptable(const BitReader& r, int n) {
  if (n == 0) return startCodePrefixAfter(r, 0) != 0;
  return isValidStuffing(r, n) != 0;
}

}  // namespace

int startCodePrefixAfter(const BitReader& r, int skip) { return peekAfter(r, skip, 24) == 1 ? 1 : 0; }

int resyncMarkerFollows(const BitReader& r, bool resyncMarkerDisable, int resyncMarkerLength) {
  if (resyncMarkerDisable) return 0;
  const int n = stuffingLength(r);
  if (!stuffingAcceptable(r, n)) return 0;
  const uint32_t value = peekAfter(r, n, resyncMarkerLength);
  if (value == 1) return 1;
  if (value == 0) return 2;
  return 0;
}

int skipResyncMarker(BitReader& r, bool resyncMarkerDisable, int resyncMarkerLength) {
  if (resyncMarkerDisable) return 0;
  if (peekBits(r, resyncMarkerLength) != 1) return 0;
  byteAlign(r);
  skipBits(r, resyncMarkerLength);
  return 1;
}

int64_t peekAfterStuffing(const BitReader& r, int count, bool noCheck) {
  const int n = stuffingLength(r);
  if (!noCheck && !stuffingAcceptable(r, n)) return -1;
  return peekAfter(r, n, count);
}

int atVopEnd(const BitReader& r) {
  const int toBoundary = (8 - int(r.position & 7)) & 7;
  const uint32_t next24 = peekAfter(r, toBoundary, 24);
  if (next24 > 1) return 0;                         // neither 00 00 00 nor 00 00 01
  if (toBoundary == 0) return next24 == 1 ? 1 : 0;  // empty stuffing counts only before a start code
  return isValidStuffing(r, toBoundary);
}

int ceilLog2(uint32_t x) {
  if (x <= 1) return 0;
  const int high = 31 - __builtin_clz(x);
  return (x & (x - 1)) ? high + 1 : high;
}

}  // namespace nubra::bitstream
