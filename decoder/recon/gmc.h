// Global motion compensation of GMC macroblocks in S-VOPs: the prediction by warping the reference picture with
// the VOP's warp parameters, and the macroblock vector derived from the warp for later prediction. The VOP
// header set-up installs one prediction and one vector operation by the number of warping points that remain:
// none (copy, zero vector), one (translational, centre vector), two or three (affine, average vector).
#pragma once

#include <cstdint>

#include "decoder/decoder_instance.h"
#include "decoder/dsp/gmc.h"

namespace nubra::recon {

// Predict the current macroblock (core mbX, mbY) from the forward reference into the core's decodePicture.
void predictGmcAffine(DecoderInstance& instance);
void predictGmcTranslational(DecoderInstance& instance);

// Set the current macroblock's vector and store it as its four block vectors in both vector arrays.
void gmcVectorZero(DecoderInstance& instance);
void gmcVectorCentre(DecoderInstance& instance);
void gmcVectorAverage(DecoderInstance& instance);

// The translational block predictions at picture position (x, y) (16x16 luma, 8x8 chroma) with a displacement
// (tx, ty) in 1/16 sample, clamped so that the block starts at most 15 samples before the picture (7.5 chroma)
// and at most one sample before its right or bottom edge (W, H the motion-compensation luma size).
void gmcTranslateLuma(const dsp::GmcKernels& kernels, const std::uint8_t* ref, std::uint8_t* dst, int stride, int x,
                      int y, int tx, int ty, int rounding, int mcWidth, int mcHeight);
void gmcTranslateChroma(const dsp::GmcKernels& kernels, const std::uint8_t* ref, std::uint8_t* dst, int stride, int x,
                        int y, int tx, int ty, int rounding, int mcWidth, int mcHeight);

// The luma displacement of a one-point warp in 1/16 sample, from the first trajectory (du, dv) in half samples.
// Streams of encoder version 500, builds 370 to 413, hold the trajectory already in 1/s units.
void gmcTranslation(const DecoderCore& core, int& tx, int& ty);

// The kernel records of the core's warp parameters.
dsp::GmcLumaWarp lumaWarpOf(const DecoderCore& core);
dsp::GmcChromaWarp chromaWarpOf(const DecoderCore& core);

}  // namespace nubra::recon
