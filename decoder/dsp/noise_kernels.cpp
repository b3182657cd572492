// Film grain: sixteen lagged XOR byte generators, one per column of a macroblock, and the per-sample mix of the
// noise values left of and above each sample.
#include <algorithm>

#include "decoder/dsp/post_portable.h"

namespace nubra::dsp {

namespace {

// Our own fixed pattern: every row holds odd and even values with every bit set somewhere, so that no bit plane
// of a generator starts (and stays) all zero. The first bytes of row 0 are fixed by the stream format's tables.
std::array<std::array<uint8_t, 32>, 16> buildPattern() {
  std::array<std::array<uint8_t, 32>, 16> pattern{};
  uint32_t state = 0x2545F491u;
  for (auto& row : pattern) {
    for (auto& byte : row) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      byte = static_cast<uint8_t>(state >> 24);
    }
    row[31] = 0xFF;  // every bit plane non-zero
  }
  const uint8_t head[6] = {0x2E, 0x00, 0x0A, 0x2A, 0x00, 0x8C};
  std::copy(head, head + 6, pattern[0].begin());
  return pattern;
}

}  // namespace

const std::array<std::array<uint8_t, 32>, 16>& noisePattern() {
  static const auto pattern = buildPattern();
  return pattern;
}

void initNoiseState(NoiseState& state, int stride) {
  state.stride = std::max(stride, 0);
  state.blockWidth = 16;
  state.blockHeight = 16;
  state.history.assign(static_cast<std::size_t>(state.stride), 0);
}

uint8_t stepNoiseGenerator(NoiseState& state, int g) {
  int32_t& p = state.positions[static_cast<std::size_t>(g)];
  auto at = [&](int i) -> uint8_t& {
    return state.rings[static_cast<std::size_t>(i & 31)][static_cast<std::size_t>(g)];
  };
  at(p) = static_cast<uint8_t>(at(p) ^ at(p + 1) ^ at(p + 2) ^ at(p + 22));
  const uint8_t value = at(p);
  p = (p + 1) & 31;
  return value;
}

namespace portable {

void setNoiseStrength(NoiseState& state, int shift) {
  const int mask = 255 >> std::clamp(shift, 0, 8);
  state.shift = shift;
  const auto& pattern = noisePattern();
  for (int g = 0; g < 16; ++g)
    for (int i = 0; i < 32; ++i)
      state.rings[static_cast<std::size_t>(i)][static_cast<std::size_t>(g)] =
          static_cast<uint8_t>(pattern[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)] & mask);
  state.positions.fill(0);
  state.firstRun = true;
  std::fill(state.history.begin(), state.history.end(), 0);
}

void applyNoiseMacroblock(NoiseState& state, uint8_t* luma, int x, int) {
  if (x < 0 || static_cast<std::size_t>(x) + 16 > state.history.size()) return;
  if (state.firstRun) {
    for (int r = 0; r < 16; ++r) {
      uint8_t last = 0;
      for (int g = 0; g < 16; ++g) last = stepNoiseGenerator(state, g);
      state.rowCarries[static_cast<std::size_t>(r)] = last;
    }
    state.firstRun = false;
  }
  for (int r = 0; r < 16; ++r) {
    uint8_t* row = luma + static_cast<std::ptrdiff_t>(r) * state.stride;
    uint8_t& carry = state.rowCarries[static_cast<std::size_t>(r)];
    for (int c = 0; c < 16; ++c) {
      int8_t& history = state.history[static_cast<std::size_t>(x + c)];
      const int s = std::min(255, row[c] + (carry + history) / 2);
      const auto n = static_cast<int8_t>(stepNoiseGenerator(state, (x + c) & 15));
      history = n;
      carry = static_cast<uint8_t>(n);
      row[c] = static_cast<uint8_t>(std::clamp(s - n, 0, 255));
    }
  }
}

void applyNoiseFrameWith(NoiseMacroblockFn member, NoiseState& state, uint8_t* luma, int mbColumns, int mbRows) {
  for (int my = 0; my < mbRows; ++my)
    for (int mx = 0; mx < mbColumns; ++mx)
      member(state, luma + static_cast<std::ptrdiff_t>(16 * my) * state.stride + 16 * mx, 16 * mx, 16 * my);
}

void applyNoiseFrame(NoiseState& state, uint8_t* luma, int mbColumns, int mbRows) {
  applyNoiseFrameWith(&applyNoiseMacroblock, state, luma, mbColumns, mbRows);
}

}  // namespace portable

}  // namespace nubra::dsp
