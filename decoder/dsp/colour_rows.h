// The converters' shared parts: the colour tables, the adjusted sample values, one pixel of every format, and
// the row walk (flip, chroma row, dither offset) that the portable and vector members both use, so that the
// members differ only in how many pixels of a row they compute at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "decoder/dsp/colour.h"

namespace nubra::dsp::colour {

// Built once per process and never written again, so instances on other threads may convert meanwhile.
struct ColourTables {
  int16_t ty[256];   // luma term of an adjusted luma value (meaningful for 16..235)
  int16_t tr[256];   // red term of an adjusted V (16..240)
  int16_t tgv[256];  // green term of an adjusted V
  int16_t tgu[256];  // green term of an adjusted U
  int16_t tb[256];   // blue term of an adjusted U
};
const ColourTables& colourTables();

inline int clampInt(int value, int low, int high) { return std::min(std::max(value, low), high); }

// Adjusted samples of the RGB formats: luma to 16..235, chroma to 16..240.
inline int rgbLuma(int y, const ColorAdjust& a) {
  return clampInt((((y - 128) * a.contrast) >> 8) + 128 + a.brightness, 16, 235);
}
inline int rgbChroma(int c, const ColorAdjust& a) { return clampInt((((c - 128) * a.saturation) >> 8) + 128, 16, 240); }
// Adjusted samples of the YUV formats: the full 0..255 range.
inline int yuvLuma(int y, const ColorAdjust& a) {
  return clampInt((((y - 128) * a.contrast) >> 8) + 128 + a.brightness, 0, 255);
}
inline int yuvChroma(int c, const ColorAdjust& a) { return clampInt((((c - 128) * a.saturation) >> 8) + 128, 0, 255); }

struct Rgb {
  int r, g, b;
};

// One RGB pixel before packing; `dither` is added to every channel (`ditherGreen` to green).
inline Rgb rgbPixel(int y, int u, int v, const ColorAdjust& a, int dither, int ditherGreen) {
  const ColourTables& t = colourTables();
  const int uu = rgbChroma(u, a);
  const int vv = rgbChroma(v, a);
  const int l = t.ty[rgbLuma(y, a)];
  return {clampInt(l + t.tr[vv] + dither, 0, 255), clampInt(l + t.tgv[vv] + t.tgu[uu] + ditherGreen, 0, 255),
          clampInt(l + t.tb[uu] + dither, 0, 255)};
}

inline uint16_t pack555(const Rgb& p) {
  return static_cast<uint16_t>(((p.r & 0xF8) << 7) | ((p.g & 0xF8) << 2) | (p.b >> 3));
}
inline uint16_t pack565(const Rgb& p) {
  return static_cast<uint16_t>(((p.r & 0xF8) << 8) | ((p.g & 0xFC) << 3) | (p.b >> 3));
}

// One source row: luma row r and the chroma row r / 2 that it shares with its pair.
struct SourceRow {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
};

// Portable conversion of pixels [x0, x1) of one row; x0 is even. `ditherOffset` is negative when not dithering.
void portableRow(OutputFormat format, const SourceRow& src, uint8_t* dstRow, int x0, int x1, const ColorAdjust& a,
                 int ditherOffset);

// Walks the rows of one conversion: destination row j reads source row j (or |height| − 1 − j for a negative
// height) and calls row(source, destination row, dither offset).
template <class RowFn>
void forEachRow(OutputFormat format, const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                uint8_t* dst, int width, int height, int dstStride, const ColorAdjust& a, RowFn&& row) {
  if (width <= 0 || height == 0) return;
  const int rows = height < 0 ? -height : height;
  const std::ptrdiff_t pitch = rowPitch(format, dstStride);
  const bool dithered = (format == OutputFormat::Rgb555 || format == OutputFormat::Rgb565) && a.dither != nullptr;
  int offset = -1;
  for (int j = 0; j < rows; ++j) {
    const int r = height > 0 ? j : rows - 1 - j;
    const SourceRow src{y + static_cast<std::ptrdiff_t>(r) * yStride,
                        u + static_cast<std::ptrdiff_t>(r >> 1) * uvStride,
                        v + static_cast<std::ptrdiff_t>(r >> 1) * uvStride};
    if (dithered) offset = nextDitherOffset(*a.dither, offset, j == 0);
    row(src, dst + j * pitch, offset);
  }
}

// The dither entry of column x for a row offset (cyclic over the table).
inline int ditherAt(const ColorAdjust& a, int offset, int x) {
  if (offset < 0) return 0;
  return a.dither->table[static_cast<std::size_t>((offset + x) & (DitherSource::kTableSize - 1))];
}

}  // namespace nubra::dsp::colour
