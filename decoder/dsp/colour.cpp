/*
 * Turns planar 4:2:0 pictures into packed RGB or YUV rows, or into adjusted planar output, and
 * fills the converter table. A packed portable conversion goes through forEachRow, which picks
 * source rows and dither offsets, and then portableRow, which computes the pixels. RGB pixels use
 * colour tables built on first use. Dithered conversions advance the generator behind the
 * adjustment's pointer although the adjustment is const, so conversions sharing one source must
 * not run at the same time, and seedDither must come first.
 */
#include "decoder/dsp/colour.h"

#include <cstring>

#include "decoder/dsp/colour_rows.h"
#include "decoder/dsp/x86/colour_sse2.h"

namespace nubra::dsp {

namespace colour {

namespace {

ColourTables buildTables() {
  ColourTables t{};
  for (int i = 0; i < 256; ++i) {
    const int y = clampInt(i, 16, 235);
    // Truncation makes the top entry 256 (219 * 299.3 / 256 = 256.04), one above a byte, so the
    // entries are 16 bits wide and rgbPixel clamps only after adding the chroma terms.
    t.ty[i] = static_cast<int16_t>(static_cast<int>((y - 16) * 299.3 / 256));
    const int c = clampInt(i, 16, 240) - 128;
    // The cast truncates toward zero, so adding 0.5 treats the signs differently: c = 1 gives 2
    // here, c = -1 gives -1. Another rounding would change output bytes.
    t.tr[i] = static_cast<int16_t>(static_cast<int>(410.1 * c / 256 + 0.5));
    t.tgv[i] = static_cast<int16_t>(static_cast<int>(-208.9 * c / 256 + 0.5));
    t.tgu[i] = static_cast<int16_t>(static_cast<int>(-100.5 * c / 256 + 0.5));
    t.tb[i] = static_cast<int16_t>(static_cast<int>(518.5 * c / 256 + 0.5));
  }
  return t;
}

}  // namespace

const ColourTables& colourTables() {
  // The language runs this initialiser once, and threads arriving meanwhile wait for it to finish.
  static const ColourTables tables = buildTables();
  return tables;
}

void portableRow(OutputFormat format, const SourceRow& src, uint8_t* dstRow, int x0, int x1, const ColorAdjust& a,
                 int ditherOffset) {
  const int bpp = bytesPerPixel(format);
  switch (format) {
    case OutputFormat::Yuy2:
    case OutputFormat::Uyvy: {
      const bool yFirst = format == OutputFormat::Yuy2;
      // Each step covers the two pixels that share a chroma sample, which is why x0 must be even.
      for (int x = x0; x < x1; x += 2) {
        const auto uu = static_cast<uint8_t>(yuvChroma(src.u[x >> 1], a));
        const auto vv = static_cast<uint8_t>(yuvChroma(src.v[x >> 1], a));
        uint8_t* d = dstRow + x * 2;
        const auto y0 = static_cast<uint8_t>(yuvLuma(src.y[x], a));
        // An odd last pixel keeps its own luma and the U of its pair: two bytes, as wide as one pixel.
        if (yFirst) {
          d[0] = y0;
          d[1] = uu;
          if (x + 1 < x1) {
            d[2] = static_cast<uint8_t>(yuvLuma(src.y[x + 1], a));
            d[3] = vv;
          }
        } else {
          d[0] = uu;
          d[1] = y0;
          if (x + 1 < x1) {
            d[2] = vv;
            d[3] = static_cast<uint8_t>(yuvLuma(src.y[x + 1], a));
          }
        }
      }
      return;
    }
    default:
      break;
  }
  for (int x = x0; x < x1; ++x) {
    const int u = src.u[x >> 1];
    const int v = src.v[x >> 1];
    uint8_t* d = dstRow + x * bpp;
    if (format == OutputFormat::Rgb555 || format == OutputFormat::Rgb565) {
      const int dither = ditherAt(a, ditherOffset, x);
      const bool is565 = format == OutputFormat::Rgb565;
      // Green keeps six bits in 565 and the other channels five, so its quantisation step is half
      // as large and it gets half the dither: 7 becomes 3.
      const Rgb p = rgbPixel(src.y[x], u, v, a, dither, is565 ? dither / 2 : dither);
      const uint16_t word = is565 ? pack565(p) : pack555(p);
      // Storing byte by byte fixes the low byte first whatever the host's byte order, and needs no
      // aligned destination.
      d[0] = static_cast<uint8_t>(word & 0xFF);
      d[1] = static_cast<uint8_t>(word >> 8);
      continue;
    }
    const Rgb p = rgbPixel(src.y[x], u, v, a, 0, 0);
    const bool bgr = format == OutputFormat::Rgb32 || format == OutputFormat::Rgb24;
    d[0] = static_cast<uint8_t>(bgr ? p.b : p.r);
    d[1] = static_cast<uint8_t>(p.g);
    d[2] = static_cast<uint8_t>(bgr ? p.r : p.b);
    if (bpp == 4) d[3] = 255;
  }
}

}  // namespace colour

void seedDither(DitherSource& dither, uint32_t seed) {
  dither.state = seed;
  for (int k = 0; k < DitherSource::kTableSize; ++k) {
    // Scales 0..32767 to 0..8: the largest input gives 294903 >> 15 = 8. These draws also advance
    // the state, so later row offsets continue the same seeded sequence.
    dither.table[static_cast<std::size_t>(k)] = static_cast<int8_t>((ditherRandom15(dither) * 9) >> 15);
  }
  for (int k = 0; k < DitherSource::kTablePad; ++k) {
    dither.table[static_cast<std::size_t>(DitherSource::kTableSize + k)] = dither.table[static_cast<std::size_t>(k)];
  }
}

int ditherRandom15(DitherSource& dither) {
  // The unsigned product wraps modulo 2^32 by design. The result is taken from bits 16 to 30
  // because the low bits of such a generator repeat with short periods.
  dither.state = dither.state * 1103515245u + 12345u;
  return static_cast<int>((dither.state >> 16) & 0x7FFF);
}

int nextDitherOffset(DitherSource& dither, int previous, bool firstRow) {
  // An offset of 600 is followed by 300, 150, 75, 37, 18, 9 and 4, and the row after that draws
  // afresh. The first row ignores the previous offset, which is still -1 then.
  if (!firstRow && previous > 8) return previous >> 1;
  return (ditherRandom15(dither) * 1024) >> 15;
}

void setColorAdjust(ColorAdjust& adjust, int brightness, int contrast, int saturation) {
  adjust.brightness = colour::clampInt(brightness, -127, 127);
  adjust.contrast = colour::clampInt(contrast, -128, 127) * 2 + 256;
  adjust.saturation = colour::clampInt(saturation, -128, 127) * 2 + 256;
  // The four-lane copies must always equal the scalars that the portable code reads, so change
  // both together. Scales run from 0 to 510 and fit 16 bits.
  adjust.brightness4.fill(static_cast<int16_t>(adjust.brightness));
  adjust.contrast4.fill(static_cast<int16_t>(adjust.contrast));
  adjust.saturation4.fill(static_cast<int16_t>(adjust.saturation));
}

int bytesPerPixel(OutputFormat format) {
  switch (format) {
    case OutputFormat::Rgb32:
    case OutputFormat::Abgr32:
      return 4;
    case OutputFormat::Rgb24:
    case OutputFormat::Abgr24:
      return 3;
    default:
      return 2;
  }
}

int rowPitch(OutputFormat format, int stridePixels) {
  const int bytes = bytesPerPixel(format) * stridePixels;
  // Rounds up to a multiple of 4: a stride of 5 pixels is 15 bytes and becomes 16.
  return bytesPerPixel(format) == 3 ? (bytes + 3) & ~3 : bytes;
}

namespace {

template <OutputFormat F>
void convertPortable(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride, uint8_t* dst,
                     int width, int height, int dstStride, const ColorAdjust& adjust) {
  colour::forEachRow(F, y, yStride, u, v, uvStride, dst, width, height, dstStride, adjust,
                     [&](const colour::SourceRow& src, uint8_t* row, int offset) {
                       colour::portableRow(F, src, row, 0, width, adjust, offset);
                     });
}

// I420 layout: Y rows at the destination stride, then U and then V rows at half that stride.
void convertPlanarAdjusted(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                           uint8_t* dst, int width, int height, int dstStride, const ColorAdjust& adjust) {
  if (width <= 0 || height == 0) return;
  const int rows = height < 0 ? -height : height;
  const int chromaWidth = (width + 1) / 2;
  const int chromaRows = (rows + 1) / 2;
  const int chromaStride = dstStride / 2;
  // One luma sample is one byte, so the pixel stride serves as the byte stride. With 4 rows at
  // stride 8, U starts at byte 32 and V at 32 + 2 * 4 = 40.
  uint8_t* dstU = dst + static_cast<std::ptrdiff_t>(rows) * dstStride;
  uint8_t* dstV = dstU + static_cast<std::ptrdiff_t>(chromaRows) * chromaStride;
  for (int j = 0; j < rows; ++j) {
    const uint8_t* s = y + static_cast<std::ptrdiff_t>(height > 0 ? j : rows - 1 - j) * yStride;
    uint8_t* d = dst + static_cast<std::ptrdiff_t>(j) * dstStride;
    for (int x = 0; x < width; ++x) d[x] = static_cast<uint8_t>(colour::yuvLuma(s[x], adjust));
  }
  for (int j = 0; j < chromaRows; ++j) {
    // Chroma is flipped within its own row count: for a height of -5 there are 3 chroma rows, and
    // output row 0 reads source row 2.
    const std::ptrdiff_t r = height > 0 ? j : chromaRows - 1 - j;
    for (int x = 0; x < chromaWidth; ++x) {
      dstU[j * chromaStride + x] = static_cast<uint8_t>(colour::yuvChroma(u[r * uvStride + x], adjust));
      dstV[j * chromaStride + x] = static_cast<uint8_t>(colour::yuvChroma(v[r * uvStride + x], adjust));
    }
  }
}

template <OutputFormat F>
constexpr FormatConverters portableMembers() {
  // The portable converter accepts any width, so it can fill all three roles.
  return {&convertPortable<F>, &convertPortable<F>, &convertPortable<F>};
}

}  // namespace

void installColourKernels(ColourKernels& kernels, KernelLevel level) {
  // The order must follow the OutputFormat enumerators, because of() indexes this array by their
  // values.
  kernels.formats = {portableMembers<OutputFormat::Rgb32>(),  portableMembers<OutputFormat::Abgr32>(),
                     portableMembers<OutputFormat::Rgb24>(),  portableMembers<OutputFormat::Abgr24>(),
                     portableMembers<OutputFormat::Rgb555>(), portableMembers<OutputFormat::Rgb565>(),
                     portableMembers<OutputFormat::Yuy2>(),   portableMembers<OutputFormat::Uyvy>()};
  kernels.planarAdjusted = &convertPlanarAdjusted;
  // Has to come after the portable assignments, which would otherwise overwrite the vector
  // members.
  if (level != KernelLevel::Portable) x86::installColourSse2(kernels, level);
}

}  // namespace nubra::dsp
