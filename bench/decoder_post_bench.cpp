// Colour conversion and post-processing kernels per level on a PAL-sized picture: the vector members are the
// reason the levels exist, so each role is measured at every level.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/dsp/kernel_table.h"

namespace {

using nubra::dsp::KernelLevel;
using nubra::dsp::OutputFormat;

// Each row has 32 spare bytes, so the luma stride is 752 and the chroma stride half of that, 376.
// The visible size is a whole number of 16x16 macroblocks, 45 by 36, which lets the block loops
// below cover it with no remainder.
constexpr int kWidth = 720, kHeight = 576, kStride = kWidth + 32;

// Three planes filled from a generator with a fixed seed, so every level and every run works on
// the same samples.
struct Picture {
  std::vector<uint8_t> y, u, v;
  // Each initializer reads the size of the plane before it, so y, u and v must stay declared in
  // this order. Luma gets 752 * 608 = 457216 bytes, each chroma plane 457216 / 4 + 752 = 115056.
  Picture() : y(static_cast<size_t>(kStride) * (kHeight + 32)), u(y.size() / 4 + kStride), v(u.size()) {
    std::mt19937 rng(1);
    for (auto* plane : {&y, &u, &v})
      for (auto& s : *plane) s = static_cast<uint8_t>(100 + rng() % 40);
  }
};

// Looks the whole-picture converter up once, outside the timed loop, so that only the conversion
// itself is measured.
void convert(benchmark::State& state, OutputFormat format) {
  const auto level = static_cast<KernelLevel>(state.range(0));
  const auto converter = nubra::dsp::decoderKernels(level).colour.of(format).picture;
  Picture p;
  // Bytes per row depend on the output format, so the size comes from rowPitch and not from a
  // fixed pixel size.
  std::vector<uint8_t> dest(static_cast<size_t>(nubra::dsp::rowPitch(format, kWidth)) * kHeight);
  nubra::dsp::DitherSource dither;
  nubra::dsp::seedDither(dither, 1);
  nubra::dsp::ColorAdjust adjust;
  // Only the address is stored, so the dither source has to outlive the loop that uses adjust.
  adjust.dither = &dither;
  for (auto _ : state) {
    converter(p.y.data(), kStride, p.u.data(), p.v.data(), kStride / 2, dest.data(), kWidth, kHeight, kWidth, adjust);
    benchmark::DoNotOptimize(dest.data());
  }
  // Items are pixels, 414720 an iteration, which makes the rates of different formats comparable.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ConvertRgb32(benchmark::State& state) { convert(state, OutputFormat::Rgb32); }
void BM_ConvertRgb24(benchmark::State& state) { convert(state, OutputFormat::Rgb24); }
void BM_ConvertRgb565(benchmark::State& state) { convert(state, OutputFormat::Rgb565); }
// Unlike convert, this calls the macroblock converter, 1620 times a picture, so the cost of each
// call is part of the figure.
void BM_ConvertYuy2Macroblock(benchmark::State& state) {
  const auto level = static_cast<KernelLevel>(state.range(0));
  const auto converter = nubra::dsp::decoderKernels(level).colour.of(OutputFormat::Yuy2).macroblock;
  Picture p;
  std::vector<uint8_t> dest(static_cast<size_t>(2 * kWidth) * kHeight);
  const nubra::dsp::ColorAdjust adjust;
  for (auto _ : state) {
    // Chroma is halved both ways and YUY2 takes two bytes a pixel. For y = 16, x = 32 the luma
    // offset is 16 * 752 + 32 = 12064, the chroma offset 8 * 376 + 16 = 3024 and the output offset
    // (16 * 720 + 32) * 2 = 23104.
    for (int y = 0; y < kHeight; y += 16)
      for (int x = 0; x < kWidth; x += 16)
        converter(&p.y[y * kStride + x], kStride, &p.u[y / 2 * (kStride / 2) + x / 2],
                  &p.v[y / 2 * (kStride / 2) + x / 2], kStride / 2, &dest[(y * kWidth + x) * 2], 16, 16, kWidth,
                  adjust);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_DeblockPicture(benchmark::State& state) {
  const auto& post = nubra::dsp::decoderKernels(static_cast<KernelLevel>(state.range(0))).post;
  // Source and destination are separate pictures, so each iteration filters the same unfiltered
  // input.
  Picture src, dst;
  // One entry per macroblock, 45 * 36 = 1620, all equal; the kernel gets 45 as the length of a row
  // of this table.
  std::vector<int8_t> q((kWidth / 16) * (kHeight / 16), 12);
  const nubra::dsp::PlanePointers from{src.y.data(), src.u.data(), src.v.data()};
  const nubra::dsp::PlanePointers to{dst.y.data(), dst.u.data(), dst.v.data()};
  for (auto _ : state) {
    for (int mby = 0; mby < kHeight / 16; ++mby)
      for (int mbx = 0; mbx < kWidth / 16; ++mbx)
        post.deblockMacroblock(from, kStride, to, kStride, q.data(), kWidth / 16, 15, mbx, mby, 1, 20, 40);
    benchmark::DoNotOptimize(dst.y.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Only the luma plane is passed, and it is not refilled between iterations: whatever one pass
// writes there is the input of the next.
void BM_NoisePicture(benchmark::State& state) {
  const auto& post = nubra::dsp::decoderKernels(static_cast<KernelLevel>(state.range(0))).post;
  Picture p;
  nubra::dsp::NoiseState noise;
  // The state is set up for the luma stride, then given its strength, before the first frame uses
  // it.
  nubra::dsp::initNoiseState(noise, kStride);
  post.noiseStrength(noise, 8 - 3);
  for (auto _ : state) {
    post.noiseFrame(noise, p.y.data(), kWidth / 16, kHeight / 16);
    benchmark::DoNotOptimize(p.y.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Levels: 0 portable, 1 "MMX", 2 "integer SSE".
BENCHMARK(BM_ConvertRgb32)->DenseRange(0, 2);
// DenseRange includes both ends, and its value is cast straight to KernelLevel, so a further level
// needs a wider range on each of these lines.
BENCHMARK(BM_ConvertRgb24)->DenseRange(0, 2);
BENCHMARK(BM_ConvertRgb565)->DenseRange(0, 2);
BENCHMARK(BM_ConvertYuy2Macroblock)->DenseRange(0, 2);
BENCHMARK(BM_DeblockPicture)->DenseRange(0, 2);
BENCHMARK(BM_NoisePicture)->DenseRange(0, 2);

}  // namespace
