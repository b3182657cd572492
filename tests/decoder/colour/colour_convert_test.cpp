/*
 * Checks the converters that turn planar YUV pictures into eight packed RGB and YUV formats, at
 * three kernel levels. Each test fills a planar picture, runs a converter into a buffer prefilled
 * with guard bytes, and compares the returned buffer with hand-computed bytes, with the portable
 * member's output or with a second conversion. Because the whole buffer comes back, guard bands
 * included, pixel data starts kGuardBytes into it. Dithered conversions take their state from a
 * source that the adjustment points to, so two results are comparable only when their sources
 * start from the same state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "decoder/dsp/colour.h"
#include "decoder/dsp/kernel_table.h"
#include "tests/decoder/dsp/kernel_levels.h"

namespace {

using nubra::dsp::ColorAdjust;
using nubra::dsp::ColourConverter;
using nubra::dsp::DitherSource;
using nubra::dsp::KernelLevel;
using nubra::dsp::OutputFormat;

constexpr std::array kEveryLevel{KernelLevel::Portable, KernelLevel::Mmx, KernelLevel::IntegerSse};
constexpr std::array kFormats{OutputFormat::Rgb32,  OutputFormat::Abgr32, OutputFormat::Rgb24, OutputFormat::Abgr24,
                              OutputFormat::Rgb555, OutputFormat::Rgb565, OutputFormat::Yuy2,  OutputFormat::Uyvy};

std::string name(OutputFormat f) {
  // Indexed by the enumerator's numeric value, so the names must stay in the order of the
  // OutputFormat enumerators. They appear only in failure messages.
  static const char* names[] = {"Rgb32", "Abgr32", "Rgb24", "Abgr24", "Rgb555", "Rgb565", "Yuy2", "Uyvy"};
  return names[static_cast<int>(f)];
}

// A planar picture with the chroma planes that the converters expect ((w + 1) / 2 by (h + 1) / 2).
struct Planar {
  int width, height, yStride, uvStride;
  std::vector<uint8_t> y, u, v;
  // Both strides exceed the plane widths, so a converter that steps by width instead of stride
  // reads wrong samples from the second row on. For width 5 the luma stride is 8 and the chroma
  // stride 3 + 2 = 5. The picture starts with luma 0 and neutral chroma 128.
  Planar(int w, int h) : width(w), height(h), yStride(w + 3), uvStride((w + 1) / 2 + 2) {
    y.assign(static_cast<size_t>(yStride * h), 0);
    u.assign(static_cast<size_t>(uvStride * ((h + 1) / 2)), 128);
    v.assign(u.size(), 128);
  }
  uint8_t& Y(int x, int r) { return y[static_cast<size_t>(r * yStride + x)]; }
  uint8_t& U(int x, int r) { return u[static_cast<size_t>(r * uvStride + x)]; }
  uint8_t& V(int x, int r) { return v[static_cast<size_t>(r * uvStride + x)]; }
  // Fills the bytes between width and stride too. The generator's sequence is fixed by the seed,
  // so a failing picture can be reproduced.
  void randomise(uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto* plane : {&y, &u, &v})
      for (auto& s : *plane) s = static_cast<uint8_t>(rng());
  }
};

constexpr uint8_t kGuard = 0xA5;
constexpr int kGuardBytes = 64;

// A destination with a guard band before, after and right of every row.
struct Destination {
  int pitch, rows;
  std::vector<uint8_t> bytes;
  // The stride is in pixels and rowPitch turns it into bytes. The gap to the right of a row exists
  // only where the stride exceeds the picture width or the pitch is rounded up.
  Destination(OutputFormat f, int stride, int rowsIn) : pitch(nubra::dsp::rowPitch(f, stride)), rows(rowsIn) {
    bytes.assign(static_cast<size_t>(pitch * rows + 2 * kGuardBytes), kGuard);
  }
  uint8_t* data() { return bytes.data() + kGuardBytes; }
  const uint8_t* row(int r) const { return bytes.data() + kGuardBytes + r * pitch; }
};

std::vector<uint8_t> convert(ColourConverter conv, OutputFormat f, Planar& p, int height, int stride,
                             const ColorAdjust& adjust) {
  // A negative height asks for flipped rows; the buffer needs its absolute value, and the
  // converter still receives the address of the first row in memory.
  Destination d(f, stride, height < 0 ? -height : height);
  conv(p.y.data(), p.yStride, p.u.data(), p.v.data(), p.uvStride, d.data(), p.width, height, stride, adjust);
  return d.bytes;
}

// Expected bytes of one pixel for the formats; `pair` is the pixel's partner for the packed YUV formats.
std::vector<uint8_t> rgbBytes(OutputFormat f, int r, int g, int b) {
  switch (f) {
    case OutputFormat::Rgb32:
      return {uint8_t(b), uint8_t(g), uint8_t(r), 255};
    case OutputFormat::Abgr32:
      return {uint8_t(r), uint8_t(g), uint8_t(b), 255};
    case OutputFormat::Rgb24:
      return {uint8_t(b), uint8_t(g), uint8_t(r)};
    case OutputFormat::Abgr24:
      return {uint8_t(r), uint8_t(g), uint8_t(b)};
    case OutputFormat::Rgb555: {
      // Five bits per channel with red on top, low byte first: (255, 2, 1) gives 0x7C00, stored as
      // 00 7C.
      const int w = ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
      return {uint8_t(w), uint8_t(w >> 8)};
    }
    // Reached for Rgb565 only, since the caller builds the packed YUV rows itself. Green keeps six
    // bits here: (255, 2, 1) gives 0xF800, stored as 00 F8.
    default: {
      const int w = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
      return {uint8_t(w), uint8_t(w >> 8)};
    }
  }
}

// A 4 × 2 picture: black and white sharing neutral chroma, then a saturated red sharing U = 90, V = 240.
Planar testPicture() {
  Planar p(4, 2);
  // Black and white swap places in the second row, so exchanged rows or columns show up in the
  // output.
  p.Y(0, 0) = 16, p.Y(1, 0) = 235, p.Y(0, 1) = 235, p.Y(1, 1) = 16;
  p.Y(2, 0) = p.Y(3, 0) = p.Y(2, 1) = p.Y(3, 1) = 82;
  p.U(0, 0) = 128, p.V(0, 0) = 128, p.U(1, 0) = 90, p.V(1, 0) = 240;
  return p;
}

TEST(ColourConvert, ExactBytesOfBlackWhiteAndSaturatedColourInEveryFormatAndLevel) {
  // Red by the tables: luma term 77, red 179, green −90 + 15, blue −76: (256 → 255, 2, 1).
  Planar p = testPicture();
  const ColorAdjust neutral;
  for (KernelLevel level : kEveryLevel) {
    for (OutputFormat f : kFormats) {
      const auto& members = nubra::dsp::decoderKernels(level).colour.of(f);
      for (ColourConverter conv : {members.picture, members.macroblock, members.portable}) {
        SCOPED_TRACE(name(f) + " level " + std::to_string(static_cast<int>(level)));
        const auto out = convert(conv, f, p, 2, 4, neutral);
        std::vector<uint8_t> expected;
        for (int r = 0; r < 2; ++r) {
          std::vector<uint8_t> row;
          if (f == OutputFormat::Yuy2) {
            // Two pixels share four bytes, Y0 U Y1 V. With a neutral adjustment the samples pass
            // through unchanged, so the red pair stays 82, 90, 82, 240.
            row = {p.Y(0, r), 128, p.Y(1, r), 128, 82, 90, 82, 240};
          } else if (f == OutputFormat::Uyvy) {
            row = {128, p.Y(0, r), 128, p.Y(1, r), 90, 82, 240, 82};
          } else {
            for (int x = 0; x < 4; ++x) {
              const auto px = x >= 2            ? rgbBytes(f, 255, 2, 1)
                              : p.Y(x, r) == 16 ? rgbBytes(f, 0, 0, 0)
                                                : rgbBytes(f, 255, 255, 255);
              row.insert(row.end(), px.begin(), px.end());
            }
          }
          // Bytes that the pitch adds after the pixels must still hold the guard value. Four
          // 24-bit pixels take 12 bytes, already a multiple of four, so nothing is added for them.
          row.resize(static_cast<size_t>(nubra::dsp::rowPitch(f, 4)), kGuard);
          expected.insert(expected.end(), row.begin(), row.end());
        }
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + kGuardBytes, out.end() - kGuardBytes), expected);
      }
    }
  }
}

TEST(ColourConvert, LumaOutsideTheVideoRangeStaysBlackOrWhite) {
  Planar p(16, 2);
  // Luma runs from 0 to 7 in the left half, below black at 16, and from 240 to 247 in the right
  // half, above white at 235.
  for (int x = 0; x < 16; ++x) p.Y(x, 0) = p.Y(x, 1) = static_cast<uint8_t>(x < 8 ? x : 240 + x - 8);
  for (KernelLevel level : kEveryLevel) {
    const auto out = convert(nubra::dsp::decoderKernels(level).colour.of(OutputFormat::Abgr24).picture,
                             OutputFormat::Abgr24, p, 2, 16, ColorAdjust{});
    // Neutral chroma makes the three channels equal, so the first byte of each three-byte pixel is
    // enough.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(out[kGuardBytes + 3 * x], x < 8 ? 0 : 255) << x;
  }
}

TEST(ColourConvert, BrightnessAppliesToPackedYuvAndClips) {
  Planar p(2, 2);
  p.Y(0, 0) = 200, p.Y(1, 0) = 100;
  ColorAdjust bright;
  nubra::dsp::setColorAdjust(bright, 127, 0, 0);
  for (KernelLevel level : kEveryLevel) {
    const auto out = convert(nubra::dsp::decoderKernels(level).colour.of(OutputFormat::Yuy2).picture,
                             OutputFormat::Yuy2, p, 2, 2, bright);
    // Bytes 0 and 2 are the two luma samples: 200 + 127 = 327 clips to 255, while 100 + 127 = 227
    // fits.
    EXPECT_EQ(out[kGuardBytes], 255);
    EXPECT_EQ(out[kGuardBytes + 2], 227);
  }
}

// Every member, on a picture whose chroma takes every (U, V) pair and whose luma takes every value, under
// several adjustments, gives the portable member's bytes; odd sizes and partial 16-pixel steps included.
TEST(ColourConvert, EveryMemberEqualsThePortableFormulaOverAllSamples) {
  Planar all(512, 512);
  // Each row spans 512 columns, so every luma value occurs twice in it; the row term shifts the
  // pattern so that luma meets chroma in varying combinations.
  for (int r = 0; r < 512; ++r)
    for (int x = 0; x < 512; ++x) all.Y(x, r) = static_cast<uint8_t>(x ^ (r * 7));
  // The chroma planes are 256 by 256, with U equal to the column and V to the row, which gives
  // each of the 65536 pairs once.
  for (int r = 0; r < 256; ++r)
    for (int x = 0; x < 256; ++x) all.U(x, r) = static_cast<uint8_t>(x), all.V(x, r) = static_cast<uint8_t>(r);
  // 67 is four steps of 16 plus 3 pixels, and the odd height leaves a last row that has a chroma
  // row to itself.
  Planar odd(67, 37);
  odd.randomise(7);
  const std::array<std::array<int, 3>, 4> settings{{{0, 0, 0}, {127, 127, 127}, {-127, -128, -128}, {-40, 90, -60}}};
  for (const auto& s : settings) {
    DitherSource dither;
    ColorAdjust adjust;
    nubra::dsp::setColorAdjust(adjust, s[0], s[1], s[2]);
    adjust.dither = &dither;
    for (Planar* p : {&all, &odd}) {
      for (OutputFormat f : kFormats) {
        // Reseeding before the reference and again before each member gives all conversions the
        // same dither state, whatever the earlier ones did to the source.
        nubra::dsp::seedDither(dither, 99);
        const auto reference = convert(nubra::dsp::decoderKernels(KernelLevel::Portable).colour.of(f).portable, f, *p,
                                       p->height, p->width + 5, adjust);
        for (KernelLevel level : kEveryLevel) {
          const auto& members = nubra::dsp::decoderKernels(level).colour.of(f);
          for (ColourConverter conv : {members.picture, members.macroblock}) {
            SCOPED_TRACE(name(f) + " level " + std::to_string(static_cast<int>(level)) + " width " +
                         std::to_string(p->width));
            nubra::dsp::seedDither(dither, 99);
            // The buffers are compared whole, so a byte written into the five-pixel gap after a
            // row or into the guard bands also counts as a difference.
            EXPECT_TRUE(convert(conv, f, *p, p->height, p->width + 5, adjust) == reference);
          }
        }
      }
    }
  }
}

TEST(ColourConvert, NegativeHeightFlipsRowsAndOddSizesStayInsideTheGuardBand) {
  for (const auto& size : std::array<std::array<int, 2>, 3>{{{5, 3}, {33, 7}, {16, 16}}}) {
    Planar p(size[0], size[1]);
    p.randomise(3);
    for (KernelLevel level : kEveryLevel) {
      for (OutputFormat f : kFormats) {
        SCOPED_TRACE(name(f) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
        const auto& members = nubra::dsp::decoderKernels(level).colour.of(f);
        const int stride = p.width + 3;
        const int pitch = nubra::dsp::rowPitch(f, stride);
        // With an odd width the last pixel of a packed YUV row has no partner: at width 5 the row
        // must end after 10 bytes, although a full pair takes four.
        const int used = p.width * nubra::dsp::bytesPerPixel(f);
        const auto down = convert(members.picture, f, p, p.height, stride, ColorAdjust{});
        const auto up = convert(members.picture, f, p, -p.height, stride, ColorAdjust{});
        for (int r = 0; r < p.height; ++r) {
          const auto* d = down.data() + kGuardBytes + r * pitch;
          // Row r of the upright picture is row height - 1 - r of the flipped one; at height 3,
          // row 0 matches row 2.
          const auto* u = up.data() + kGuardBytes + (p.height - 1 - r) * pitch;
          EXPECT_TRUE(std::equal(d, d + used, u)) << "row " << r;
          for (int b = used; b < pitch; ++b) EXPECT_EQ(d[b], kGuard) << "row " << r << " byte " << b;
        }
        for (int b = 0; b < kGuardBytes; ++b) {
          EXPECT_EQ(down[static_cast<size_t>(b)], kGuard);
          EXPECT_EQ(down[down.size() - 1 - static_cast<size_t>(b)], kGuard);
        }
      }
    }
  }
}

TEST(ColourConvert, TwentyFourBitRowsArePaddedToFourBytes) {
  // Five pixels of three bytes make 15, rounded up to 16; four make 12 and need no padding.
  EXPECT_EQ(nubra::dsp::rowPitch(OutputFormat::Rgb24, 5), 16);
  EXPECT_EQ(nubra::dsp::rowPitch(OutputFormat::Abgr24, 4), 12);
  EXPECT_EQ(nubra::dsp::rowPitch(OutputFormat::Rgb32, 5), 20);
  Planar p(5, 2);
  p.randomise(1);
  const auto out = convert(nubra::dsp::decoderKernels(KernelLevel::Portable).colour.of(OutputFormat::Rgb24).picture,
                           OutputFormat::Rgb24, p, 2, 5, ColorAdjust{});
  EXPECT_EQ(out[kGuardBytes + 15], kGuard);  // the padding byte of row 0
  // Row 1 starts at the pitch, byte 16, and its 15 pixel bytes must not all be guard values, which
  // shows that the row was written there.
  EXPECT_NE(std::vector<uint8_t>(out.begin() + kGuardBytes + 16, out.begin() + kGuardBytes + 31),
            std::vector<uint8_t>(15, kGuard));
}

TEST(ColourConvert, DitherFollowsTheInstanceSeedAndCoversWideRows) {
  Planar p(2000, 4);
  // Flat luma and neutral chroma leave dithering as the only source of variation between pixels.
  for (auto& s : p.y) s = 100;
  DitherSource a, b;
  ColorAdjust adjust;
  // The two sources get the same seed once and are then used once each per level, so they stay in
  // step without being reseeded.
  nubra::dsp::seedDither(a, 5);
  nubra::dsp::seedDither(b, 5);
  for (KernelLevel level : kEveryLevel) {
    auto conv = nubra::dsp::decoderKernels(level).colour.of(OutputFormat::Rgb565).picture;
    adjust.dither = &a;
    const auto first = convert(conv, OutputFormat::Rgb565, p, 4, 2000, adjust);
    adjust.dither = &b;
    EXPECT_EQ(convert(conv, OutputFormat::Rgb565, p, 4, 2000, adjust), first);
    // Without a source no dither is applied, and the output must differ from the dithered one. The
    // next level sets the pointer again before converting.
    adjust.dither = nullptr;
    EXPECT_NE(convert(conv, OutputFormat::Rgb565, p, 4, 2000, adjust), first);
  }
  // Offsets run from 0 to 8, and 8 is one step of a five-bit channel. The check comes after the
  // conversions, so it also covers the table as they leave it.
  for (int v : a.table) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 8);
  }
}

}  // namespace
