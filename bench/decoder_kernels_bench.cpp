// Nanoseconds per block (or per row, per macroblock) for the decoder's kernels, portable and vector members side by
// side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "decoder/dsp/kernel_table.h"

namespace {

using nubra::dsp::KernelLevel;

constexpr int kBlocks = 256;

std::vector<std::array<std::int16_t, 64>> coefficientBlocks() {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> value(-512, 511);
  std::uniform_int_distribution<int> pick(0, 9);
  std::vector<std::array<std::int16_t, 64>> blocks(kBlocks);
  for (auto& b : blocks) {
    for (auto& v : b) v = pick(rng) < 3 ? static_cast<std::int16_t>(value(rng)) : 0;
  }
  return blocks;
}

// Blocks shaped like the coded blocks of real streams: one to ten coefficients, mostly among the first scan
// positions (zigzag order), so that most rows of a block are empty. Many of them, so that branch predictors
// cannot learn the set by heart as they can 256 blocks.
constexpr int kCodedBlocks = 16384;

std::vector<std::array<std::int16_t, 64>> codedBlocks() {
  static constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  std::mt19937 rng(43);
  std::uniform_int_distribution<int> count(1, 10);
  std::geometric_distribution<int> index(0.2);
  std::uniform_int_distribution<int> value(-64, 63);
  std::vector<std::array<std::int16_t, 64>> blocks(kCodedBlocks);
  for (auto& b : blocks) {
    b.fill(0);
    for (int k = count(rng); k > 0; --k) b[kZigzag[std::min(index(rng), 63)]] = static_cast<std::int16_t>(value(rng));
  }
  return blocks;
}

// The second argument of the transform benchmarks: 0 dense random blocks, 1 blocks shaped like coded ones.
std::vector<std::array<std::int16_t, 64>> transformBlocks(const benchmark::State& state) {
  return state.range(1) == 0 ? coefficientBlocks() : codedBlocks();
}

KernelLevel levelOf(const benchmark::State& state) { return static_cast<KernelLevel>(state.range(0)); }

void setBlocksProcessed(benchmark::State& state, int blocks = kBlocks) {
  state.SetItemsProcessed(state.iterations() * blocks);
  state.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(state.iterations() * blocks),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void IdctExact(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  const auto source = transformBlocks(state);
  const int count = static_cast<int>(source.size());
  auto blocks = source;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      blocks[i] = source[i];
      kernels.idctExact(blocks[i].data());
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  setBlocksProcessed(state, count);
}

void IdctPut(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  const auto blocks = transformBlocks(state);
  const int count = static_cast<int>(blocks.size());
  std::vector<std::uint8_t> picture(64 * blocks.size());
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) kernels.idctPut(blocks[i].data(), picture.data() + 64 * i, 8);
    benchmark::DoNotOptimize(picture.data());
  }
  setBlocksProcessed(state, count);
}

void IdctSeparable(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  const auto source = coefficientBlocks();
  auto blocks = source;
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      blocks[i] = source[i];
      kernels.idctSeparable(blocks[i].data());
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  setBlocksProcessed(state);
}

void AddBlockClip(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  const auto blocks = coefficientBlocks();
  std::vector<std::uint8_t> picture(64 * kBlocks, 128);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) kernels.addBlockClip(blocks[i].data(), picture.data() + 64 * i, 8);
    benchmark::DoNotOptimize(picture.data());
  }
  setBlocksProcessed(state);
}

void ClearBlock(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  auto blocks = coefficientBlocks();
  for (auto _ : state) {
    for (auto& b : blocks) kernels.clearBlock(b.data());
    benchmark::DoNotOptimize(blocks.data());
  }
  setBlocksProcessed(state);
}

// MPEG intra dequantisation of coded blocks with the default intra matrix's range of weights.
void DequantMpegIntra(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  const auto source = codedBlocks();
  const int count = static_cast<int>(source.size());
  std::array<std::int32_t, 64> matrix;
  for (int i = 0; i < 64; ++i) matrix[static_cast<std::size_t>(i)] = 8 + i;
  auto blocks = source;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      blocks[i] = source[i];
      kernels.dequantMpegIntra(matrix.data(), blocks[i].data(), 1 + i % 31);
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  setBlocksProcessed(state, count);
}

// H.263 dequantisation of coded blocks from coefficient 1 on, as intra blocks take it.
void DequantH263(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  const auto source = codedBlocks();
  const int count = static_cast<int>(source.size());
  auto blocks = source;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      blocks[i] = source[i];
      kernels.dequantH263(blocks[i].data(), 1 + i % 31, 1);
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  setBlocksProcessed(state, count);
}

// The put transform of intra blocks that hold only their DC, given as a value.
void IdctPutDc(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  std::vector<std::uint8_t> picture(64 * kBlocks);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      kernels.idctPutDc(static_cast<std::int16_t>(8 * i - 1024), picture.data() + 64 * i, 8);
    }
    benchmark::DoNotOptimize(picture.data());
  }
  setBlocksProcessed(state);
}

// Argument: 0 portable, 1 the vector ("MMX") level; the transforms take the block shape as a second argument.
BENCHMARK(IdctExact)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(IdctPut)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(IdctPutDc)->Arg(0)->Arg(1);
BENCHMARK(IdctSeparable)->Arg(0);
BENCHMARK(AddBlockClip)->Arg(0)->Arg(1);
BENCHMARK(ClearBlock)->Arg(0)->Arg(1);
BENCHMARK(DequantMpegIntra)->Arg(0)->Arg(1);
BENCHMARK(DequantH263)->Arg(0)->Arg(1);

}  // namespace

namespace {

// Runs a half-pel kernel over kBlocks blocks of a patterned source, each block at another offset.
template <typename Kernel>
void predictHalfPelBlocks(benchmark::State& state, Kernel fn) {
  constexpr int kStride = 64;
  std::vector<std::uint8_t> src(kStride * (kBlocks / 4 + 17)), dst(kStride * (kBlocks / 4 + 17), 100);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 13);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i)
      fn(src.data() + (i % 32) + (i / 32) * kStride, dst.data() + (i / 32) * kStride, kStride, kStride);
    benchmark::DoNotOptimize(dst.data());
  }
  setBlocksProcessed(state);
}

// Nanoseconds per 16x16 half-pel block (diagonal, rounding) and per 8x8 block, portable and vector.
template <int Size>
void HalfPelDiagonal(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).halfpel;
  predictHalfPelBlocks(state, Size == 16 ? kernels.block16x16[0][nubra::dsp::kHalfPelDiagonal]
                                         : kernels.block8x8[0][nubra::dsp::kHalfPelDiagonal]);
}

BENCHMARK(HalfPelDiagonal<16>)->Arg(0)->Arg(1);
BENCHMARK(HalfPelDiagonal<8>)->Arg(0)->Arg(1);

// The same blocks predicted at the diagonal position and averaged into the destination (the second direction of a
// bidirectional prediction).
template <int Size>
void HalfPelAverageDiagonal(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).halfpel;
  predictHalfPelBlocks(state, Size == 16 ? kernels.average16x16[nubra::dsp::kHalfPelDiagonal]
                                         : kernels.average8x8[nubra::dsp::kHalfPelDiagonal]);
}

BENCHMARK(HalfPelAverageDiagonal<16>)->Arg(0)->Arg(1);
BENCHMARK(HalfPelAverageDiagonal<8>)->Arg(0)->Arg(1);

}  // namespace

namespace {

// Nanoseconds per quarter-pel block prediction (16x16 / 8x8, storing or averaging into the destination), the
// blocks cycling through the fifteen fractional positions and both compositions, portable and vector.
template <int Width, bool Average>
void QpelBlock(benchmark::State& state) {
  const auto& q = nubra::dsp::decoderKernels(levelOf(state)).qpel;
  const auto fn = Width == 16 ? (Average ? q.average16 : q.block16) : (Average ? q.average8 : q.block8);
  constexpr int kStride = 64;
  std::vector<std::uint8_t> src(kStride * (kBlocks / 8 + 32)), dst(kStride * (kBlocks / 8 + 32));
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 29);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      const int position = 1 + i % 15;
      fn(src.data() + (i % 8) * 4 + (i / 8) * kStride, kStride, dst.data() + (i / 8) * kStride, kStride, Width,
         position & 3, position >> 2, 0, (i >> 4) & 1);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  setBlocksProcessed(state);
}

BENCHMARK(QpelBlock<16, false>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(QpelBlock<8, false>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(QpelBlock<16, true>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(QpelBlock<8, true>)->Arg(0)->Arg(1)->Arg(2);

// Nanoseconds per macroblock for the GMC warps (a gentle zoom) and per 8x8 block for the bilinear kernel.
constexpr int kPlaneSide = 256, kBorder = 32, kPlaneStride = kPlaneSide + 2 * kBorder;

std::vector<std::uint8_t> paddedPlane() {
  std::vector<std::uint8_t> plane(std::size_t(kPlaneStride) * kPlaneStride);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i * 7 + i / kPlaneStride);
  return plane;
}

void GmcLumaWarp(benchmark::State& state) {
  const auto fn = nubra::dsp::decoderKernels(levelOf(state)).gmc.lumaWarp;
  std::vector<std::uint8_t> ref = paddedPlane(), dst = paddedPlane();
  const std::size_t origin = std::size_t(kBorder) * kPlaneStride + kBorder;
  // Accuracy 3 (1/16 sample): positions in 1/16 units, a slight zoom around the identity.
  const nubra::dsp::GmcLumaWarp warp{0, 0, 16 * 16 + 3, 2, -1, 16 * 16 - 2, 1 << 3, 1 << 3, 4};
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      const int x0 = 16 * (i % 16), y0 = 16 * ((i / 16) % 16);
      fn(ref.data() + origin, dst.data() + origin, kPlaneStride, kPlaneStride, x0, y0, warp, 3, 0, kPlaneSide,
         kPlaneSide);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  setBlocksProcessed(state);
}

void GmcBilinear(benchmark::State& state) {
  const auto fn = nubra::dsp::decoderKernels(levelOf(state)).gmc.bilinear;
  std::vector<std::uint8_t> src = paddedPlane(), dst = paddedPlane();
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i)
      fn(src.data() + (i % 200) + kPlaneStride * (i % 50), dst.data() + 8 * (i % 30), kPlaneStride, kPlaneStride,
         i & 15, (i >> 4) & 15, i & 1);
    benchmark::DoNotOptimize(dst.data());
  }
  setBlocksProcessed(state);
}

BENCHMARK(GmcLumaWarp)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(GmcBilinear)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

namespace {

// Nanoseconds per block for the prediction averages (two and four sources, 16x16 and 8x8, rounding type 0),
// portable and vector.
template <int Width, bool Four>
void Average(benchmark::State& state) {
  const auto& a = nubra::dsp::decoderKernels(levelOf(state)).average;
  constexpr int kStride = 64;
  std::vector<std::uint8_t> src(kStride * (kBlocks / 4 + 4 * Width)), dst(kStride * (kBlocks / 4 + Width));
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
  const std::uint8_t* s = src.data();
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      const int offset = (i % 4) * Width + (i / 4) * kStride;
      if constexpr (Four) {
        (Width == 16 ? a.four16 : a.four8)[0](s + offset, s + offset + Width * kStride,
                                              s + offset + 2 * Width * kStride, s + offset + 3 * Width * kStride,
                                              kStride, dst.data() + offset, kStride, Width);
      } else {
        (Width == 16 ? a.two16 : a.two8)[0](s + offset, s + offset + Width * kStride, kStride, dst.data() + offset,
                                            kStride, Width);
      }
    }
    benchmark::DoNotOptimize(dst.data());
  }
  setBlocksProcessed(state);
}

BENCHMARK(Average<16, false>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Average<8, false>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Average<16, true>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Average<8, true>)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
