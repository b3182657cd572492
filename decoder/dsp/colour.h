// Kernel family: colour converters from the decoder's planar 4:2:0 pictures into the caller's packed pictures.
//
// Every converter takes (Y, Y stride, U, V, U/V stride, destination, width, height, destination stride in pixels,
// adjustment). Width and height count luma samples; the chroma planes must hold (width + 1) / 2 samples per row
// and (|height| + 1) / 2 rows. A negative height converts |height| rows reading the source from its last row
// upward, so that bottom-up pictures come out upright. Converters write exactly width × |height| pixels (an odd
// last column or row included) and never touch a byte outside them.
//
// All members of one format, at every kernel level, give the same bytes: the vector members compute the portable
// formula exactly. The 16-bit formats dither from the adjustment's DitherSource, which is per instance.
#pragma once

#include <array>
#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

// Per-instance random source of the 16-bit formats' dither: a table of values 0..8 filled from the instance's own
// 15-bit generator, and the generator that picks each conversion's first row offset. Seeded at instance creation
// (from the clock) and by tests with a fixed value; the host's global generator is never used.
struct DitherSource {
  static constexpr int kTableSize = 2048;  // read cyclically, so rows of any width are dithered
  static constexpr int kTablePad = 16;     // the first 16 entries repeated, so 16 entries load without wrapping
  uint32_t state = 0;
  std::array<int8_t, kTableSize + kTablePad> table{};
};

// Restarts the generator from `seed` and refills the table.
void seedDither(DitherSource& dither, uint32_t seed);
// The next 15-bit value of the generator (0..32767).
int ditherRandom15(DitherSource& dither);
// The table offset of the next row: a fresh random 0..1023 for the first row, then halved while above 8.
int nextDitherOffset(DitherSource& dither, int previous, bool firstRow);

// The caller's brightness, contrast and saturation. Scales are in 1/256 (256 neutral), brightness is added to
// luma (0 neutral). `dither` may be null: the 16-bit formats are then converted without dither.
struct ColorAdjust {
  std::array<int16_t, 4> brightness4{0, 0, 0, 0};
  std::array<int16_t, 4> contrast4{256, 256, 256, 256};
  std::array<int16_t, 4> saturation4{256, 256, 256, 256};
  int32_t brightness = 0;
  int32_t contrast = 256;
  int32_t saturation = 256;
  DitherSource* dither = nullptr;
};

// Stores the user's set values: brightness −127..127, contrast and saturation −128..127 (0 neutral, each step
// 2/256 of scale). Values outside are clamped to those ranges, which keeps every product inside 32 bits.
void setColorAdjust(ColorAdjust& adjust, int brightness, int contrast, int saturation);

using ColourConverter = void (*)(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                                 uint8_t* dst, int width, int height, int dstStride, const ColorAdjust& adjust);

enum class OutputFormat : int { Rgb32, Abgr32, Rgb24, Abgr24, Rgb555, Rgb565, Yuy2, Uyvy };
inline constexpr int kOutputFormatCount = 8;

// Bytes per output pixel and bytes per destination row for a stride in pixels (24-bit rows are padded to 4).
int bytesPerPixel(OutputFormat format);
int rowPitch(OutputFormat format, int stridePixels);

// The three converters of one format: any width (picture), blocks of 16 columns (macroblock), and the portable
// reference that the output path uses for partial macroblocks.
struct FormatConverters {
  ColourConverter picture = nullptr;
  ColourConverter macroblock = nullptr;
  ColourConverter portable = nullptr;
};

struct ColourKernels {
  std::array<FormatConverters, kOutputFormatCount> formats{};
  // Planar I420 layout (Y, then U, then V at stride/2) with the adjustment applied; installed but chosen by no
  // output format.
  ColourConverter planarAdjusted = nullptr;

  const FormatConverters& of(OutputFormat format) const { return formats[static_cast<int>(format)]; }
};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
void installColourKernels(ColourKernels& kernels, KernelLevel level);

}  // namespace nubra::dsp
