// The codec-311 variable-length decoders: the tree walker and the decoders built on it (macroblock type, coded-
// block pattern, DC, coefficients with their three escapes, vector differences).
//
// The decoders work on any bit reader that offers peek(n) (the next n bits, 1 <= n <= 32, not consumed; zeros
// past the end of the data), skip(n) and read(n). None of them reports an error: every bit pattern decodes to
// something, and unused code space of a coefficient tree decodes to an event that ends the block.
#pragma once

#include <cstdint>

#include "decoder/c311/code_trees.h"

namespace nubra::c311 {

// A decoded coefficient event; level is signed.
struct CoefficientEvent {
  int32_t last;
  int32_t run;
  int32_t level;
};

// The run of an event that can only end a block (unused code space, or an escape inside an escape).
inline constexpr int32_t kBlockEndRun = 64;

// Follows the links of a tree from its first level and returns the leaf entry. The bits of every level passed
// through are consumed; the leaf's own length is left to the caller, who knows how the leaf holds it.
template <class Reader>
uint32_t findLeaf(const uint32_t* entries, Reader& reader) {
  const uint32_t* level = entries;
  uint32_t bits = kFirstLevelBits;
  uint32_t entry = level[reader.peek(bits)];
  while (entry >= kLinkThreshold) {
    reader.skip(bits);
    level += entry & 0xffffu;
    bits = entry >> 16;
    entry = level[reader.peek(bits)];
  }
  return entry;
}

// Value trees: the leaf holds its length in the current level and a 10-bit value.
template <class Reader>
uint32_t decodeValue(const ValueTree& tree, Reader& reader) {
  const uint32_t leaf = findLeaf(tree.entries, reader);
  reader.skip(leaf >> 10);
  return leaf & 1023u;
}

// The signed DC difference: a magnitude, then a sign bit (1 = negative) unless the magnitude is 0.
template <class Reader>
int32_t decodeDc(const ValueTree& tree, Reader& reader) {
  const auto magnitude = static_cast<int32_t>(decodeValue(tree, reader));
  if (magnitude != 0 && reader.read(1) != 0) return -magnitude;
  return magnitude;
}

// A vector difference (x, y); the escape leaf is followed by two 6-bit fields, each less 32.
template <class Reader>
void decodeVectorDiff(const VectorTree& tree, Reader& reader, int32_t& x, int32_t& y) {
  const VectorRecord& record = tree.records[findLeaf(tree.entries, reader)];
  reader.skip(static_cast<uint32_t>(record.length));
  if (record.x == kVectorEscapeX) {
    x = static_cast<int32_t>(reader.read(6)) - 32;
    y = static_cast<int32_t>(reader.read(6)) - 32;
    return;
  }
  x = record.x;
  y = record.y;
}

namespace detail {

template <class Reader>
const CoefEventRecord& lookupEvent(const CoefTree& tree, Reader& reader) {
  const CoefEventRecord& record = tree.events[findLeaf(tree.entries, reader)];
  reader.skip(static_cast<uint32_t>(record.length));
  return record;
}

inline bool isOrdinaryEvent(const CoefEventRecord& record) {
  return record.run >= 0 && record.run < kBlockEndRun && record.level > 0;
}

template <class Reader>
int32_t applySign(Reader& reader, int32_t level) {
  return reader.read(1) != 0 ? -level : level;
}

}  // namespace detail

// One coefficient event. runEscapeExtra is added to the run of a run escape on top of RMAX: 1 in inter blocks,
// 0 in intra blocks (luminance and chrominance alike, as the streams of this generation are coded).
template <class Reader>
CoefficientEvent decodeCoefficient(const CoefTree& tree, Reader& reader, int32_t runEscapeExtra) {
  const CoefEventRecord& first = detail::lookupEvent(tree, reader);
  if (first.run < 0 && first.level < 0) {
    // Fixed-length escape: last, run, level in two's complement; no sign bit.
    const auto last = static_cast<int32_t>(reader.read(1));
    const auto run = static_cast<int32_t>(reader.read(6));
    const auto level = static_cast<int32_t>(static_cast<int8_t>(static_cast<uint8_t>(reader.read(8))));
    return {last, run, level};
  }
  if (first.run < 0 || first.level <= 0) {
    const bool runEscape = first.run < 0;
    const CoefEventRecord& second = detail::lookupEvent(tree, reader);
    // An escape cannot escape again; such a stream is damaged and the block ends here.
    if (!detail::isOrdinaryEvent(second)) return {1, kBlockEndRun, 0};
    const CoefLimits& limits = *tree.limits;
    if (runEscape) {
      const int32_t run = second.run + limits.rmax[second.last][second.level] + runEscapeExtra;
      return {second.last, run, detail::applySign(reader, second.level)};
    }
    const int32_t level = second.level + limits.lmax[second.last][second.run];
    return {second.last, second.run, detail::applySign(reader, level)};
  }
  return {first.last, first.run, detail::applySign(reader, first.level)};
}

}  // namespace nubra::c311
