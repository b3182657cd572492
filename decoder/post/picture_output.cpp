#include "decoder/post/picture_output.h"

#include <algorithm>
#include <cstring>

#include "decoder/dsp/kernel_table.h"
#include "decoder/post/deblock.h"
#include "decoder/post/dering.h"
#include "decoder/post/logo.h"
#include "decoder/post/post_state.h"
#include "decoder/recon/layer_seams.h"

namespace nubra::post {

namespace {

// The picture size the output works on: the core's, bounded by the buffers it was made for.
struct Extent {
  int width = 0, height = 0, mbColumns = 0, mbRows = 0;
};

Extent extentOf(const DecoderInstance& instance) {
  if (!instance.buffersExist) return {};
  const DecoderCore& c = *instance.core;
  Extent e;
  e.width = std::clamp(c.width, 0, instance.bufferWidth);
  e.height = std::clamp(c.height, 0, instance.bufferHeight);
  e.mbColumns = (e.width + 15) / 16;
  e.mbRows = (e.height + 15) / 16;
  return e;
}

// The post-processing picture, zeroed at its first use after the buffers were made, as the decoded pictures are
// at their making: filters read samples of it that no macroblock wrote (borders, the rows of partial macroblocks).
const PicturePlanes& postPicture(DecoderInstance& instance) {
  if (!instance.postPictureZeroed && instance.postPicture.y) {
    std::memset(instance.postPicture.y, 0, instance.postPictureBytes);
    instance.postPictureZeroed = 1;
  }
  return instance.postPicture;
}

bool frameMode(const DecoderCore& c) { return c.yuvOutputFormat != 0; }
bool noiseOn(const DecoderCore& c) { return c.noiseStrength >= 1 && c.noiseStrength <= 8; }
bool logoOn(const DecoderCore& c) { return c.logoEnable != 0; }
// Logo and noise change the samples, so they are applied to a copy of the picture to output.
bool decorated(const DecoderCore& c) { return logoOn(c) || noiseOn(c); }
int logoAlpha(const DecoderCore& c) { return std::clamp(c.logoFade, 0, 150); }

// The frame driver copies the planes of the picture to output here before any hook runs.
const PicturePlanes& pictureToOutput(const DecoderInstance& instance) { return instance.core->outputPlanes; }

void output(DecoderInstance& instance, const PicturePlanes& picture, int mbx, int mby) {
  DecoderCore& c = *instance.core;
  if (c.macroblockOutput) c.macroblockOutput(instance, picture, c.outputPicture, c.outputStride, mbx, mby);
}

// Noise, then the logo, on one macroblock; only ever on the post-processing picture.
void decorateMacroblock(DecoderInstance& instance, const PicturePlanes& picture, int mbx, int mby) {
  DecoderCore& c = *instance.core;
  if (!decorated(c) || picture.y != instance.postPicture.y) return;
  PostState& state = postState(instance);
  uint8_t* luma = picture.y + static_cast<std::ptrdiff_t>(16 * mby) * c.lumaStride + 16 * mbx;
  if (noiseOn(c)) c.kernels->post.noiseMacroblock(state.noise, luma, 16 * mbx, 16 * mby);
  if (logoOn(c)) blendLogoMacroblock(c.kernels->post, state.logo, luma, c.lumaStride, 16 * mbx, 16 * mby, logoAlpha(c));
}

void copyPicture(const DecoderInstance& instance, const PicturePlanes& from, const PicturePlanes& to, int mbRows) {
  const DecoderCore& c = *instance.core;
  std::memcpy(to.y, from.y, static_cast<std::size_t>(c.lumaStride) * 16 * mbRows);
  std::memcpy(to.u, from.u, static_cast<std::size_t>(c.chromaStride) * 8 * mbRows);
  std::memcpy(to.v, from.v, static_cast<std::size_t>(c.chromaStride) * 8 * mbRows);
}

// Converts `columns` × |rows| samples of `picture` from (x, y) (rows < 0: bottom-up) to destination pixel row
// `destRow`, column x.
void convertArea(DecoderInstance& instance, dsp::ColourConverter converter, const PicturePlanes& picture, int x, int y,
                 int columns, int rows, uint8_t* dest, int destStride, int destRow) {
  const DecoderCore& c = *instance.core;
  const PostState& state = postState(instance);
  uint8_t* target = dest + static_cast<std::ptrdiff_t>(destRow) * dsp::rowPitch(state.format, destStride) +
                    static_cast<std::ptrdiff_t>(x) * dsp::bytesPerPixel(state.format);
  converter(picture.y + static_cast<std::ptrdiff_t>(y) * c.lumaStride + x, c.lumaStride,
            picture.u + static_cast<std::ptrdiff_t>(y / 2) * c.chromaStride + x / 2,
            picture.v + static_cast<std::ptrdiff_t>(y / 2) * c.chromaStride + x / 2, c.chromaStride, target, columns,
            rows, destStride, state.adjust);
}

// The planar layout: W × H luma, then the first and the second chroma plane of W/2 × H/2 at half the stride (V
// first when the direction is −1). Macroblock and picture output place the planes alike.
struct PlanarTargets {
  uint8_t* luma;
  uint8_t* u;
  uint8_t* v;
  int chromaStride;
};

PlanarTargets planarTargets(const DecoderCore& c, const Extent& e, uint8_t* dest, int destStride) {
  const int chromaStride = destStride / 2;
  uint8_t* first = dest + static_cast<std::ptrdiff_t>(e.height) * destStride;
  uint8_t* second = first + static_cast<std::ptrdiff_t>(e.height / 2) * chromaStride;
  return c.outputDirection == -1 ? PlanarTargets{dest, second, first, chromaStride}
                                 : PlanarTargets{dest, first, second, chromaStride};
}

void copyRows(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int columns, int rows) {
  if (columns <= 0) return;
  for (int r = 0; r < rows; ++r) {
    std::memcpy(to + static_cast<std::ptrdiff_t>(r) * toStride, from + static_cast<std::ptrdiff_t>(r) * fromStride,
                static_cast<std::size_t>(columns));
  }
}

// A whole macroblock's rows at fixed widths, which the compiler turns into plain vector loads and stores instead of
// a copy call per row of 16 or 8 bytes.
template <int kColumns, int kRows>
void copyFixedRows(const uint8_t* from, std::ptrdiff_t fromStride, uint8_t* to, std::ptrdiff_t toStride) {
  for (int r = 0; r < kRows; ++r) {
    std::memcpy(to, from, kColumns);
    from += fromStride;
    to += toStride;
  }
}

bool sameAdjustment(const PostState& s, const ColorAdjust& a) {
  return s.lastBrightness == a.brightness && s.lastContrast == a.contrast && s.lastSaturation == a.saturation;
}

const dsp::FormatConverters* convertersFor(const DecoderCore& c, dsp::OutputFormat* format) {
  using K = OutputFormatKind;
  using F = dsp::OutputFormat;
  switch (c.outputFormat) {
    case K::Rgb32:
      *format = F::Rgb32;
      break;
    case K::Abgr32:
      *format = F::Abgr32;
      break;
    case K::Rgb24:
      *format = F::Rgb24;
      break;
    case K::Abgr24:
      *format = F::Abgr24;
      break;
    case K::Rgb555:
      *format = F::Rgb555;
      break;
    case K::Rgb565:
      *format = F::Rgb565;
      break;
    case K::Yuy2:
      *format = F::Yuy2;
      break;
    case K::Uyvy:
      *format = F::Uyvy;
      break;
    default:
      return nullptr;
  }
  return &c.kernels->colour.of(*format);
}

}  // namespace

// ---- macroblock output ------------------------------------------------------------------------------------------

void outputMacroblockPlanar(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride,
                            int mbx, int mby) {
  DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  const int x = 16 * mbx, y = 16 * mby;
  if (!dest || x >= e.width || y >= e.height) return;
  c.lastOutputPicture = &picture;
  decorateMacroblock(instance, picture, mbx, mby);
  const int lines = std::min(e.height - y, 16);
  const int columns = std::min(e.width - x, 16);
  const PlanarTargets t = planarTargets(c, e, dest, destStride);
  if (columns == 16 && lines == 16) {
    // Inside the picture: 16 luma rows of 16 and, since x and y are even and 16 more rows and columns remain,
    // 8 chroma rows of 8 in each plane.
    uint8_t* luma = t.luma + static_cast<std::ptrdiff_t>(y) * destStride + x;
    const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(y / 2) * c.chromaStride + x / 2;
    const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(y / 2) * t.chromaStride + x / 2;
    // The caller's picture is seldom cached: the rows of a macroblock ahead are asked for now, if it is whole.
    dsp::PrefetchTarget ahead;
    if (c.kernels->prefetch.quarter && dsp::prefetchTarget(mbx, mby, e.width / 16, e.height / 16, &ahead)) {
      const std::uint8_t* planes[3] = {t.luma, t.u, t.v};
      c.kernels->prefetch.quarter(
          planes, 1, static_cast<std::ptrdiff_t>(16 * ahead.mbY + 4 * ahead.quarter) * destStride + 16 * ahead.mbX,
          static_cast<std::ptrdiff_t>(8 * ahead.mbY + 2 * ahead.quarter) * t.chromaStride + 8 * ahead.mbX, destStride,
          t.chromaStride);
    }
    copyFixedRows<16, 16>(picture.y + static_cast<std::ptrdiff_t>(y) * c.lumaStride + x, c.lumaStride, luma,
                          destStride);
    copyFixedRows<8, 8>(picture.u + from, c.chromaStride, t.u + to, t.chromaStride);
    copyFixedRows<8, 8>(picture.v + from, c.chromaStride, t.v + to, t.chromaStride);
    return;
  }
  copyRows(picture.y + static_cast<std::ptrdiff_t>(y) * c.lumaStride + x, c.lumaStride,
           t.luma + static_cast<std::ptrdiff_t>(y) * destStride + x, destStride, columns, lines);
  const int chromaColumns = std::min(8, (e.width - x) / 2);
  const int chromaLines = std::min(lines / 2, e.height / 2 - y / 2);
  const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(y / 2) * c.chromaStride + x / 2;
  const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(y / 2) * t.chromaStride + x / 2;
  copyRows(picture.u + from, c.chromaStride, t.u + to, t.chromaStride, chromaColumns, chromaLines);
  copyRows(picture.v + from, c.chromaStride, t.v + to, t.chromaStride, chromaColumns, chromaLines);
}

void outputMacroblockRowPlanar(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride,
                               int mby) {
  DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  const int y = 16 * mby;
  if (!dest || e.width == 0 || y >= e.height) return;
  c.lastOutputPicture = &picture;
  const int lines = std::min(e.height - y, 16);
  const PlanarTargets t = planarTargets(c, e, dest, destStride);
  copyRows(picture.y + static_cast<std::ptrdiff_t>(y) * c.lumaStride, c.lumaStride,
           t.luma + static_cast<std::ptrdiff_t>(y) * destStride, destStride, e.width, lines);
  const int chromaLines = std::min(lines / 2, e.height / 2 - y / 2);
  const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(y / 2) * c.chromaStride;
  const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(y / 2) * t.chromaStride;
  copyRows(picture.u + from, c.chromaStride, t.u + to, t.chromaStride, e.width / 2, chromaLines);
  copyRows(picture.v + from, c.chromaStride, t.v + to, t.chromaStride, e.width / 2, chromaLines);
}

void outputMacroblockAligned(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride,
                             int mbx, int mby) {
  DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  const PostState& state = postState(instance);
  const int x = 16 * mbx, y = 16 * mby;
  if (!dest || !state.converters || x + 16 > e.width || y + 16 > e.height) return;
  c.lastOutputPicture = &picture;
  decorateMacroblock(instance, picture, mbx, mby);
  const int direction = c.outputDirection < 0 ? -1 : 1;
  convertArea(instance, state.converters->macroblock, picture, x, y, 16, 16 * direction, dest, destStride,
              direction > 0 ? y : e.height - y - 16);
}

void outputMacroblockGeneral(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride,
                             int mbx, int mby) {
  DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  const PostState& state = postState(instance);
  const int x = 16 * mbx, y = 16 * mby;
  if (!dest || !state.converters || x >= e.width || y >= e.height) return;
  c.lastOutputPicture = &picture;
  decorateMacroblock(instance, picture, mbx, mby);
  const int direction = c.outputDirection < 0 ? -1 : 1;
  const int lines = std::min(e.height - y, 16);
  const int columns = std::min(e.width - x, 16);
  const bool whole = columns == 16 && lines == 16;
  convertArea(instance, whole ? state.converters->macroblock : state.converters->portable, picture, x, y, columns,
              lines * direction, dest, destStride, direction > 0 ? y : e.height - y - lines);
}

// ---- frame mode -------------------------------------------------------------------------------------------------

void writeOutputFrame(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride) {
  DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  PostState& state = postState(instance);
  if (!dest || c.outputKind < 0 || e.width == 0) return;
  if (decorated(c) && picture.y == instance.postPicture.y) {
    if (noiseOn(c)) c.kernels->post.noiseFrame(state.noise, picture.y, e.mbColumns, e.mbRows);
    if (logoOn(c)) blendLogoFrame(c.kernels->post, state.logo, picture.y, c.lumaStride, logoAlpha(c));
  }
  if (c.outputKind == 0) {
    const PlanarTargets t = planarTargets(c, e, dest, destStride);
    copyRows(picture.y, c.lumaStride, t.luma, destStride, e.width, e.height);
    copyRows(picture.u, c.chromaStride, t.u, t.chromaStride, e.width / 2, e.height / 2);
    copyRows(picture.v, c.chromaStride, t.v, t.chromaStride, e.width / 2, e.height / 2);
    return;
  }
  if (!state.converters) return;
  const int direction = c.outputDirection < 0 ? -1 : 1;
  // Every member of a converter gives the same bytes, so the picture member covers the partial columns too.
  convertArea(instance, state.converters->picture, picture, 0, 0, e.width, e.height * direction, dest, destStride, 0);
}

void outputFramePlain(DecoderInstance& instance, uint8_t* dest, int destStride) {
  const DecoderCore& c = *instance.core;
  if (decorated(c)) {
    copyPicture(instance, pictureToOutput(instance), postPicture(instance), extentOf(instance).mbRows);
    writeOutputFrame(instance, postPicture(instance), dest, destStride);
  } else {
    writeOutputFrame(instance, pictureToOutput(instance), dest, destStride);
  }
}

void outputFrameDeblocked(DecoderInstance& instance, uint8_t* dest, int destStride) {
  const DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  deblockFrame(c, pictureToOutput(instance), postPicture(instance), c.postProcessingMask, e.mbColumns, e.mbRows);
  writeOutputFrame(instance, postPicture(instance), dest, destStride);
}

void outputFrameDeringed(DecoderInstance& instance, uint8_t* dest, int destStride) {
  const DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  constexpr uint32_t kDeblockBits = dsp::kDeblockLumaVertical | dsp::kDeblockLumaHorizontal |
                                    dsp::kDeblockChromaVertical | dsp::kDeblockChromaHorizontal;
  if (c.postProcessingMask & kDeblockBits) {
    deblockFrame(c, pictureToOutput(instance), postPicture(instance), c.postProcessingMask, e.mbColumns, e.mbRows);
  } else {
    copyPicture(instance, pictureToOutput(instance), postPicture(instance), e.mbRows);
  }
  deringFrame(c, postState(instance).dering, postPicture(instance), e.width, e.height, e.mbColumns, e.mbRows, 1);
  writeOutputFrame(instance, postPicture(instance), dest, destStride);
}

// ---- hooks ------------------------------------------------------------------------------------------------------

void postMacroblockDeblock(DecoderInstance& instance, int mbx, int mby) {
  const DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  if (!c.render || frameMode(c) || mbx >= e.mbColumns || mby >= e.mbRows) return;
  deblockMacroblockOf(c, pictureToOutput(instance), postPicture(instance), c.postProcessingMask, mbx, mby);
  // Vertical luma edges reach four columns into the left neighbour, horizontal edges four rows into the
  // macroblock above: a macroblock leaves once nothing changes it any more.
  if (c.postProcessingMask == dsp::kDeblockLumaVertical) {
    if (mbx > 0) output(instance, postPicture(instance), mbx - 1, mby);
    if (mbx == e.mbColumns - 1) output(instance, postPicture(instance), mbx, mby);
  } else if (mby > 0) {
    output(instance, postPicture(instance), mbx, mby - 1);
  }
  dsp::endVectorCode();
}

void postPictureDeblock(DecoderInstance& instance, uint8_t* dest, int destStride) {
  const DecoderCore& c = *instance.core;
  if (!c.render || c.outputKind < 0) return;
  if (frameMode(c)) {
    outputFrameDeblocked(instance, dest, destStride);
    return;
  }
  if (c.postProcessingMask == dsp::kDeblockLumaVertical) return;
  const Extent e = extentOf(instance);
  for (int mbx = 0; mbx < e.mbColumns; ++mbx) output(instance, postPicture(instance), mbx, e.mbRows - 1);
}

namespace {

// The caller's buffer already holds a not-coded macroblock of a P-VOP when it received the previous picture in the
// same way: same buffer, no B-VOP since the start, no change of format or adjustment, and the macroblock a copy of
// the reference (not the grey fill of reference use off). The layer's state is looked up only where the rest
// holds, since the look-up costs more than the copy saves elsewhere.
bool mayAlreadyHoldNotCoded(const DecoderCore& c) {
  return c.sameOutput && c.vopCodingType == 1 && !c.holdPending && c.referenceEnabledP;
}
bool unchangedSinceLastPicture(DecoderInstance& instance) {
  const PostState& state = postState(instance);
  return !state.bVopSeen && !state.outputChanged;
}

// Whether the plain hook copies whole macroblock rows: every macroblock goes out, in order, and keeps its samples,
// so a row is copied once its last macroblock is decoded, in full-width lines, which cost much less than sixteen
// 16-byte pieces each.
bool copiesWholeRows(DecoderInstance& instance) {
  const DecoderCore& c = *instance.core;
  return c.macroblockHooksInOrder && !decorated(c) && c.macroblockOutput == &outputMacroblockPlanar &&
         !(mayAlreadyHoldNotCoded(c) && unchangedSinceLastPicture(instance));
}

// The macroblocks of the row the output expects next that came before it, one by one: a row the whole-row copy
// still holds back (a row that goes out macroblock by macroblock holds none back).
void outputHeldRow(DecoderInstance& instance, const Extent& e) {
  const DecoderCore& c = *instance.core;
  const int next = c.macroblockHooksInOrder - 1;
  const int mby = next / e.mbColumns;
  if (mby >= e.mbRows || c.brokenOutputRow == 1 + mby) return;
  for (int mbx = 0; mbx < next % e.mbColumns; ++mbx) output(instance, pictureToOutput(instance), mbx, mby);
}

// The plain hook's output while it copies whole rows. The macroblocks come in raster order, or skip ahead over
// some that a packet left out (they are not decoded, so they must not go out): then the row held back goes out,
// and the row with the gap goes out macroblock by macroblock, the rows after it whole again. A macroblock that
// comes back to one passed already (a packet that moved back) ends the copying of whole rows for the picture.
void outputInRows(DecoderInstance& instance, const Extent& e, int mbx, int mby) {
  DecoderCore& c = *instance.core;
  const int n = mby * e.mbColumns + mbx;
  const int expected = c.macroblockHooksInOrder - 1;
  if (n != expected) outputHeldRow(instance, e);
  if (n < expected) {
    c.macroblockHooksInOrder = 0;
    output(instance, pictureToOutput(instance), mbx, mby);
    return;
  }
  if (n > expected && mbx > 0) c.brokenOutputRow = 1 + mby;
  c.macroblockHooksInOrder = n + 2;
  if (c.brokenOutputRow == 1 + mby) {
    output(instance, pictureToOutput(instance), mbx, mby);
  } else if (mbx == e.mbColumns - 1) {
    outputMacroblockRowPlanar(instance, pictureToOutput(instance), c.outputPicture, c.outputStride, mby);
  }
}

}  // namespace

void postMacroblockPlain(DecoderInstance& instance, int mbx, int mby) {
  const DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  if (!c.render || frameMode(c) || mbx >= e.mbColumns || mby >= e.mbRows) return;
  if (decorated(c)) {
    deblockMacroblockOf(c, pictureToOutput(instance), postPicture(instance), 0, mbx, mby);
    output(instance, postPicture(instance), mbx, mby);
  } else if (copiesWholeRows(instance)) {
    outputInRows(instance, e, mbx, mby);
  } else {
    const bool alreadyThere =
        mayAlreadyHoldNotCoded(c) && c.mbTypeMap.at(mbx, mby) == -1 && unchangedSinceLastPicture(instance);
    if (!alreadyThere) output(instance, pictureToOutput(instance), mbx, mby);
  }
  dsp::endVectorCode();
}

void postPicturePlain(DecoderInstance& instance, uint8_t* dest, int destStride) {
  const DecoderCore& c = *instance.core;
  if (!c.render) return;
  const PostState& state = postState(instance);
  const Extent e = extentOf(instance);
  if (c.vol.interlaced && c.outputKind > 0 && state.converters && dest) {
    // Interlaced pictures are converted once more as a whole. With logo or noise the macroblocks went out of the
    // post-processing picture, which holds them decorated: that picture is the one converted, so nothing is lost.
    const int direction = c.outputDirection < 0 ? -1 : 1;
    const PicturePlanes& picture = decorated(c) && !frameMode(c) ? postPicture(instance) : pictureToOutput(instance);
    convertArea(instance, state.converters->picture, picture, 0, 0, e.width, e.height * direction, dest, destStride, 0);
  }
  if (frameMode(c)) outputFramePlain(instance, dest, destStride);
}

void postMacroblockDering(DecoderInstance& instance, int mbx, int mby) {
  const DecoderCore& c = *instance.core;
  const Extent e = extentOf(instance);
  if (!c.render || frameMode(c) || mbx >= e.mbColumns || mby >= e.mbRows) return;
  deblockMacroblockOf(c, pictureToOutput(instance), postPicture(instance), c.postProcessingMask, mbx, mby);
  measureMacroblockActivity(c, postState(instance).dering, postPicture(instance), e.width, e.height, mbx, mby);
  dsp::endVectorCode();
}

void postPictureDering(DecoderInstance& instance, uint8_t* dest, int destStride) {
  const DecoderCore& c = *instance.core;
  if (!c.render) return;
  if (frameMode(c)) {
    outputFrameDeringed(instance, dest, destStride);
    return;
  }
  const Extent e = extentOf(instance);
  PostState& state = postState(instance);
  for (int mby = 0; mby < e.mbRows; ++mby) {
    for (int mbx = 0; mbx < e.mbColumns; ++mbx) {
      deringMacroblock(c, state.dering, postPicture(instance), e.width, e.height, e.mbColumns, e.mbRows, mbx, mby, 1);
      output(instance, postPicture(instance), mbx, mby);
    }
  }
}

void noMacroblockHook(DecoderInstance&, int, int) {}
void noPictureHook(DecoderInstance&, uint8_t*, int) {}
void noMacroblockOutput(DecoderInstance&, const PicturePlanes&, uint8_t*, int, int, int) {}

}  // namespace nubra::post

// ---- the frame driver's seams -----------------------------------------------------------------------------------

namespace nubra::recon {

void installOutputConverters(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  post::PostState& state = post::postState(instance);
  state.converters = post::convertersFor(c, &state.format);
  post::syncColourAdjust(c, state);
  // The converters run with this layer's adjustment record (it carries the instance's dither), so the core's
  // converter slots stay empty: nothing else calls them.
  c.pictureConverter = c.macroblockConverter = c.portableConverter = nullptr;
}

void selectPostProcessing(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  post::PostState& state = post::postState(instance);
  if (!instance.buffersExist) {
    c.mbPostProcessHook = c.savedMbPostProcessHook = &post::noMacroblockHook;
    c.picturePostProcessHook = c.savedPicturePostProcessHook = &post::noPictureHook;
    c.macroblockOutput = &post::noMacroblockOutput;
    return;
  }
  post::syncPictureSize(instance, state);
  if (!state.deringFlagsFresh) dsp::exchangeDeringFlags(state.dering);
  state.deringFlagsFresh = false;
  state.converters = post::convertersFor(c, &state.format);
  post::syncColourAdjust(c, state);
  state.outputChanged = c.outputFormat != state.lastFormat || !post::sameAdjustment(state, c.colorAdjust) ||
                        c.postProcessingMask != state.lastMask || post::decorated(c) != state.lastDecorated;
  state.lastFormat = c.outputFormat;
  state.lastMask = c.postProcessingMask;
  state.lastDecorated = post::decorated(c);
  state.lastBrightness = c.colorAdjust.brightness;
  state.lastContrast = c.colorAdjust.contrast;
  state.lastSaturation = c.colorAdjust.saturation;
  if (c.vopCodingType == 2) state.bVopSeen = true;

  if (c.postProcessingMask & dsp::kDeringLuma) {
    c.mbPostProcessHook = &post::postMacroblockDering;
    c.picturePostProcessHook = &post::postPictureDering;
  } else if (c.postProcessingMask != 0) {
    c.mbPostProcessHook = &post::postMacroblockDeblock;
    c.picturePostProcessHook = &post::postPictureDeblock;
  } else {
    c.mbPostProcessHook = &post::postMacroblockPlain;
    c.picturePostProcessHook = &post::postPicturePlain;
  }
  c.savedMbPostProcessHook = c.mbPostProcessHook;
  c.savedPicturePostProcessHook = c.picturePostProcessHook;

  const bool aligned = c.width % 16 == 0 && c.height % 16 == 0;
  // The render flag is not consulted here: the driver sets it for the frame later, and every hook returns at once
  // while it is 0.
  if (c.outputKind < 0) {
    c.macroblockOutput = &post::noMacroblockOutput;
  } else if (c.outputKind == 0) {
    c.macroblockOutput = &post::outputMacroblockPlanar;
  } else {
    c.macroblockOutput = aligned ? &post::outputMacroblockAligned : &post::outputMacroblockGeneral;
  }
}

void finishMacroblockRows(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  const post::Extent e = post::extentOf(instance);
  if (c.macroblockHooksInOrder && e.mbColumns > 0 && c.render && !post::frameMode(c) &&
      post::copiesWholeRows(instance)) {
    post::outputHeldRow(instance, e);
  }
  c.macroblockHooksInOrder = 0;
  c.brokenOutputRow = 0;
}

void advanceLogoFade(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  c.logoFade = post::updateLogoFade(c.pictureCounter, c.logoFade);
}

void setupNoiseTables(DecoderInstance& instance, int shift) {
  DecoderCore& c = *instance.core;
  c.kernels->post.noiseStrength(post::postState(instance).noise, shift);
}

void convertPicture(DecoderInstance& instance, const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dest,
                    int destStride) {
  DecoderCore& c = *instance.core;
  post::PostState& state = post::postState(instance);
  if (!dest || c.outputKind < 0) return;
  const int width = c.width, height = c.height;
  if (c.outputKind == 0) {
    const post::Extent e{width, height, 0, 0};
    const post::PlanarTargets t = post::planarTargets(c, e, dest, destStride);
    post::copyRows(y, width, t.luma, destStride, width, height);
    post::copyRows(u, width / 2, t.u, t.chromaStride, width / 2, height / 2);
    post::copyRows(v, width / 2, t.v, t.chromaStride, width / 2, height / 2);
    return;
  }
  state.converters = post::convertersFor(c, &state.format);
  if (!state.converters) return;
  post::syncColourAdjust(c, state);
  // The caller's chroma planes hold width / 2 × height / 2 samples: an odd last column or row has no chroma.
  const int direction = c.outputDirection < 0 ? -1 : 1;
  state.converters->picture(y, width, u, v, width / 2, dest, width & ~1, (height & ~1) * direction, destStride,
                            state.adjust);
}

void pictureBuffersCreated(DecoderInstance& instance) { post::syncPictureSize(instance, post::postState(instance)); }

}  // namespace nubra::recon
