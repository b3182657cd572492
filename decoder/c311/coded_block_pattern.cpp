#include "decoder/c311/coded_block_pattern.h"

namespace nubra::c311 {

namespace {

int bitOf(int pattern, int block) { return (pattern >> (5 - block)) & 1; }

// The left bit when the top-left and top bits agree, else the top bit.
int predictBit(int left, int topLeft, int top) { return topLeft == top ? left : top; }

}  // namespace

int predictCodedBlockPattern(int decoded, int al3, int a2, int a3, int l1, int l3) {
  const int c0 = bitOf(decoded, 0), c1 = bitOf(decoded, 1), c2 = bitOf(decoded, 2), c3 = bitOf(decoded, 3);
  const int f0 = c0 ^ predictBit(l1, al3, a2);
  const int f1 = c1 ^ c0 ^ predictBit(f0, a2, a3);
  const int f2 = c2 ^ c0 ^ predictBit(l3, l1, f0);
  const int majority = ((1 - c0) + c1 + c2) >= 2 ? 1 : 0;
  const int f3 = c3 ^ majority ^ predictBit(f2, f0, f1);
  return (f0 << 5) | (f1 << 4) | (f2 << 3) | (f3 << 2) | (decoded & 3);
}

int predictCodedBlockPattern(PictureState& state, int decoded) {
  const int x = state.mbX, y = state.mbY;
  // The map's border row and column hold 0, which is what prediction reads outside the picture.
  const int left = state.cbpMap[static_cast<std::size_t>(state.mapIndex(x - 1, y))];
  const int aboveLeft = state.cbpMap[static_cast<std::size_t>(state.mapIndex(x - 1, y - 1))];
  const int above = state.cbpMap[static_cast<std::size_t>(state.mapIndex(x, y - 1))];
  const int pattern = predictCodedBlockPattern(decoded, bitOf(aboveLeft, 3), bitOf(above, 2), bitOf(above, 3),
                                               bitOf(left, 1), bitOf(left, 3));
  state.cbpMap[static_cast<std::size_t>(state.mapIndex(x, y))] = static_cast<int16_t>(pattern);
  return pattern;
}

}  // namespace nubra::c311
