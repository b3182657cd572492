// Nanoseconds per 8x8 block for the decoder's block kernels, portable and vector members side by side.
#include <benchmark/benchmark.h>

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

KernelLevel levelOf(const benchmark::State& state) { return static_cast<KernelLevel>(state.range(0)); }

void setBlocksProcessed(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kBlocks);
  state.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlocks),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void IdctExact(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  const auto source = coefficientBlocks();
  auto blocks = source;
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      blocks[i] = source[i];
      kernels.idctExact(blocks[i].data());
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  setBlocksProcessed(state);
}

void IdctPut(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).block;
  const auto blocks = coefficientBlocks();
  std::vector<std::uint8_t> picture(64 * kBlocks);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) kernels.idctPut(blocks[i].data(), picture.data() + 64 * i, 8);
    benchmark::DoNotOptimize(picture.data());
  }
  setBlocksProcessed(state);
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

// Argument: 0 portable, 1 the vector ("MMX") level.
BENCHMARK(IdctExact)->Arg(0)->Arg(1);
BENCHMARK(IdctPut)->Arg(0)->Arg(1);
BENCHMARK(IdctSeparable)->Arg(0);
BENCHMARK(AddBlockClip)->Arg(0)->Arg(1);
BENCHMARK(ClearBlock)->Arg(0)->Arg(1);

}  // namespace

namespace {

// Nanoseconds per 16x16 half-pel block (diagonal, rounding) and per 8x8 block, portable and vector.
template <int Size>
void HalfPelDiagonal(benchmark::State& state) {
  const auto& kernels = nubra::dsp::decoderKernels(levelOf(state)).halfpel;
  const auto fn = Size == 16 ? kernels.block16x16[0][nubra::dsp::kHalfPelDiagonal] : kernels.block8x8[0][nubra::dsp::kHalfPelDiagonal];
  constexpr int kStride = 64;
  std::vector<std::uint8_t> src(kStride * (kBlocks / 4 + 17)), dst(kStride * (kBlocks / 4 + 17));
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 13);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) fn(src.data() + (i % 32) + (i / 32) * kStride, dst.data() + (i / 32) * kStride, kStride, kStride);
    benchmark::DoNotOptimize(dst.data());
  }
  setBlocksProcessed(state);
}

BENCHMARK(HalfPelDiagonal<16>)->Arg(0)->Arg(1);
BENCHMARK(HalfPelDiagonal<8>)->Arg(0)->Arg(1);

}  // namespace
