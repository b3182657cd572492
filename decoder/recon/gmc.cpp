/*
 * Builds the global-motion prediction of one macroblock from the forward reference and derives the
 * motion vector stored for it. The core's mbX and mbY select the macroblock, and its warp
 * parameters and trajectory must already be set for the VOP. Prediction takes one of two routes: a
 * full warp evaluated by the kernels, or one displacement per plane in sixteenths of a sample,
 * applied with bilinear blocks. The vector functions touch no samples; they reduce the same warp
 * to a single vector, or store zero. Warp positions count in units of 1/s sample, where s = 2 <<
 * accuracy, so 2 to 16 steps per sample.
 */
#include "decoder/recon/gmc.h"

#include <algorithm>

#include "decoder/recon/motion_vectors.h"

namespace nubra::recon {

namespace {

int accuracyOf(const DecoderCore& core) { return std::clamp(core.vol.spriteWarpingAccuracy, 0, 3); }

// The size the warp clamps against: the VOL's coded size, but never beyond the picture the buffers were made for,
// so that every read stays inside the reference's border.
void warpClampSize(const DecoderCore& core, int& width, int& height) {
  width = std::min(core.vol.width, 16 * core.mbWidth);
  height = std::min(core.vol.height, 16 * core.mbHeight);
}

// Fills all four block entries in both vector arrays, so a later reader gets the same vector
// whichever block or field it looks up.
void storeMacroblockVector(DecoderCore& core, MotionVector v) {
  for (int entry = 0; entry < 4; ++entry) {
    vectorAt(core, core.motionVectors, core.mbX, core.mbY, entry) = v;
    vectorAt(core, core.bottomFieldMotionVectors, core.mbX, core.mbY, entry) = v;
  }
}

// Keeps the low 16 bits as a signed value, so it wraps instead of saturating: 40000 becomes
// -25536.
std::int16_t cut16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

dsp::GmcLumaWarp lumaWarpOf(const DecoderCore& core) {
  const GmcLumaParams& p = core.gmcLuma;
  return {p.offsetX, p.offsetY, p.a, p.b, p.c, p.d, p.roundX, p.roundY, static_cast<std::uint32_t>(p.shift)};
}

// The shift passes through uint32_t before widening, which keeps the upper 32 bits zero; a direct
// cast would sign-extend a negative value.
dsp::GmcChromaWarp chromaWarpOf(const DecoderCore& core) {
  const GmcChromaParams& p = core.gmcChroma;
  return {p.addX, p.addY, p.a, p.b, p.c, p.d, static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.shift))};
}

void predictGmcAffine(DecoderInstance& instance) {
  DecoderCore& core = *instance.core;
  const dsp::GmcKernels& k = core.kernels->gmc;
  const int acc = accuracyOf(core), r = core.vopRoundingType;
  int width, height;
  warpClampSize(core, width, height);
  const PicturePlanes& ref = instance.forwardReference;
  const PicturePlanes& cur = core.decodePicture;
  const dsp::GmcLumaWarp luma = lumaWarpOf(core);
  const dsp::GmcChromaWarp chroma = chromaWarpOf(core);
  k.lumaWarp(ref.y, cur.y, core.lumaStride, core.lumaStride, 16 * core.mbX, 16 * core.mbY, luma, acc, r, width, height);
  k.chromaWarp(ref.u, cur.u, core.chromaStride, core.chromaStride, 8 * core.mbX, 8 * core.mbY, chroma, acc, r,
               width / 2, height / 2);
  k.chromaWarp(ref.v, cur.v, core.chromaStride, core.chromaStride, 8 * core.mbX, 8 * core.mbY, chroma, acc, r,
               width / 2, height / 2);
}

// Gives the luma displacement in sixteenths of a sample. A trajectory of 3 half samples at
// accuracy 1 (s = 4) becomes 6 quarter samples, then 6 * 4 = 24, or 1.5 samples.
void gmcTranslation(const DecoderCore& core, int& tx, int& ty) {
  const int acc = accuracyOf(core), s = 2 << acc;
  int du = core.trajectory[0][0], dv = core.trajectory[0][1];
  // For these builds the trajectory is taken as already counted in 1/s samples, so the conversion
  // from half samples is skipped.
  const bool oldBuild = core.encoderVersion == 500 && core.encoderBuild >= 370 && core.encoderBuild <= 413;
  if (!oldBuild) {
    du = du * s / 2;
    dv = dv * s / 2;
  }
  // Multiplying by a power of two, not shifting, keeps negative displacements well defined.
  tx = du * (1 << (3 - acc));
  ty = dv * (1 << (3 - acc));
}

void gmcTranslateLuma(const dsp::GmcKernels& kernels, const std::uint8_t* ref, std::uint8_t* dst, int stride, int x,
                      int y, int tx, int ty, int rounding, int mcWidth, int mcHeight) {
  // Limits the block start to between 15 samples before the picture edge and one sample inside the
  // far edge. Both limits are whole samples, so a clamped axis has no fraction left to
  // interpolate.
  const int X = std::clamp(16 * x + tx, -240, 16 * mcWidth - 16);
  const int Y = std::clamp(16 * y + ty, -240, 16 * mcHeight - 16);
  // The arithmetic shift rounds down and the mask below gives a non-negative fraction, so the two
  // agree for negative positions: -24 splits into sample -2 plus 8/16, which is -1.5.
  const std::uint8_t* src = ref + (Y >> 4) * stride + (X >> 4);
  std::uint8_t* out = dst + y * stride + x;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const int dx = 8 * (quarter & 1), dy = 8 * (quarter >> 1);
    kernels.bilinear(src + dy * stride + dx, out + dy * stride + dx, stride, stride, X & 15, Y & 15, rounding);
  }
}

void gmcTranslateChroma(const dsp::GmcKernels& kernels, const std::uint8_t* ref, std::uint8_t* dst, int stride, int x,
                        int y, int tx, int ty, int rounding, int mcWidth, int mcHeight) {
  // The lower limit is -7.5 samples, so a block clamped there starts at sample -8 and still
  // interpolates with fraction 8.
  const int X = std::clamp(16 * x + tx, -120, 16 * (mcWidth / 2) - 16);
  const int Y = std::clamp(16 * y + ty, -120, 16 * (mcHeight / 2) - 16);
  kernels.bilinear(ref + (Y >> 4) * stride + (X >> 4), dst + y * stride + x, stride, stride, X & 15, Y & 15, rounding);
}

void predictGmcTranslational(DecoderInstance& instance) {
  DecoderCore& core = *instance.core;
  const dsp::GmcKernels& k = core.kernels->gmc;
  const int acc = accuracyOf(core), s = 2 << acc, r = core.vopRoundingType;
  const PicturePlanes& ref = instance.forwardReference;
  const PicturePlanes& cur = core.decodePicture;
  int tx, ty;
  gmcTranslation(core, tx, ty);
  gmcTranslateLuma(k, ref.y, cur.y, core.lumaStride, 16 * core.mbX, 16 * core.mbY, tx, ty, r, core.mcWidth,
                   core.mcHeight);

  const int xc = 8 * core.mbX, yc = 8 * core.mbY;
  int tcx, tcy;
  if (core.vol.spriteWarpingPoints >= 2) {
    const GmcChromaParams& p = core.gmcChroma;
    const auto shift = static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.shift));
    // With two or more points the chroma warp is evaluated once per macroblock, and that one
    // position stands for the whole 8x8 block.
    const int Xc = dsp::gmcChromaPosition(p.a, p.b, p.addX, shift, 4 * xc + 1, 4 * yc + 1);
    const int Yc = dsp::gmcChromaPosition(p.c, p.d, p.addY, shift, 4 * xc + 1, 4 * yc + 1);
    // Subtracting the block's own position in 1/s units leaves the displacement, which is then
    // scaled to sixteenths.
    tcx = (Xc - xc * s) * (1 << (3 - acc));
    tcy = (Yc - yc * s) * (1 << (3 - acc));
  } else {
    // One declared point: the chroma displacement is the luma trajectory mapped to chroma half samples by the
    // rule of one-vector chroma prediction, then scaled like the luma displacement.
    const bool oldBuild = core.encoderVersion == 500 && core.encoderBuild >= 370 && core.encoderBuild <= 413;
    auto chromaOf = [&](int d) {
      // Halves the vector but keeps an odd input odd, so a fractional chroma position stays on a
      // half sample: 4 gives 2, 5 gives 3, and 3 gives 1.
      const int c = (d >> 1) | (d & 1);
      return (oldBuild ? c : c * s / 2) * (1 << (3 - acc));
    };
    tcx = chromaOf(core.trajectory[0][0]);
    tcy = chromaOf(core.trajectory[0][1]);
  }
  gmcTranslateChroma(k, ref.u, cur.u, core.chromaStride, xc, yc, tcx, tcy, r, core.mcWidth, core.mcHeight);
  gmcTranslateChroma(k, ref.v, cur.v, core.chromaStride, xc, yc, tcx, tcy, r, core.mcWidth, core.mcHeight);
}

void gmcVectorZero(DecoderInstance& instance) { storeMacroblockVector(*instance.core, {0, 0}); }

// Takes the warp's displacement at the sample 8 right and 8 down from the macroblock's corner as
// the vector for the whole macroblock.
void gmcVectorCentre(DecoderInstance& instance) {
  DecoderCore& core = *instance.core;
  const int acc = accuracyOf(core), s = 2 << acc, m = core.vol.quarterSample ? 4 : 2;
  const dsp::GmcLumaWarp w = lumaWarpOf(core);
  const int xc = 16 * core.mbX + 8, yc = 16 * core.mbY + 8;
  const auto i = static_cast<std::int16_t>(xc), j = static_cast<std::int16_t>(yc);
  const std::int16_t X = dsp::gmcLumaPosition(w.a, w.b, w.roundX, w.offsetX, w.shift, i, j);
  const std::int16_t Y = dsp::gmcLumaPosition(w.c, w.d, w.roundY, w.offsetY, w.shift, i, j);
  // The position is held in 16 bits while xc * s can exceed them, so the difference is wrapped
  // back: X = -126 with xc * s = 65408 gives -65534, which becomes 2. The division then converts
  // to half or quarter samples, truncating toward zero.
  const int vx = cut16(X - xc * s) * m / s;
  const int vy = cut16(Y - yc * s) * m / s;
  storeMacroblockVector(core, {cut16(vx), cut16(vy)});
}

// Averages the displacement over all 256 luma samples, then rounds and limits it to the range of
// the VOP's forward fcode.
void gmcVectorAverage(DecoderInstance& instance) {
  DecoderCore& core = *instance.core;
  const int acc = accuracyOf(core), s = 2 << acc;
  const dsp::GmcLumaWarp w = lumaWarpOf(core);
  std::int64_t sumX = 0, sumY = 0;
  for (int row = 0; row < 16; ++row) {
    const int j = 16 * core.mbY + row;
    for (int col = 0; col < 16; ++col) {
      const int i = 16 * core.mbX + col;
      const auto i16 = static_cast<std::int16_t>(i), j16 = static_cast<std::int16_t>(j);
      sumX += dsp::gmcLumaPosition(w.a, w.b, w.roundX, w.offsetX, w.shift, i16, j16) - std::int64_t{i} * s;
      sumY += dsp::gmcLumaPosition(w.c, w.d, w.roundY, w.offsetY, w.shift, i16, j16) - std::int64_t{j} * s;
    }
  }
  // Combines the sample count with the unit change, so one division yields the mean in half or
  // quarter samples.
  const std::int64_t n = core.vol.quarterSample ? (s * 256) / 4 : (s * 256) / 2;
  const int f = 1 << std::clamp(core.vopFcodeForward - 1, 0, 6);
  auto component = [&](std::int64_t sum) {
    // Rounds to nearest with halves away from zero: for n = 256, sums of 384 and -384 give 2 and
    // -2.
    const std::int64_t v = sum >= 1 ? (sum + n / 2) / n : (sum - n / 2) / n;
    // An fcode of 1 allows -32 to 31 and 3 allows -128 to 127; even the largest range fits 16
    // bits, so the cut changes nothing here.
    return cut16(std::clamp<std::int64_t>(v, -32 * f, 32 * f - 1));
  };
  storeMacroblockVector(core, {component(sumX), component(sumY)});
}

}  // namespace nubra::recon
