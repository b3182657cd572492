// The codec-311 picture layer: the picture header, which selects the table sets, and the macroblock loop of I-
// and P-pictures with skipped macroblocks, the coded-block-pattern prediction, slice boundaries, motion vectors
// and motion compensation from a reference whose border is filled lazily.
#pragma once

#include <cstdint>

#include "decoder/c311/picture_state.h"
#include "decoder/c311/stream_bits.h"
#include "decoder/dsp/kernel_table.h"

namespace nubra::c311 {

// Picture header at the reader: coding type, quantiser and the table sets. 0 taken; 2 for a coding type other
// than I (0) or P (1), with the state unchanged.
int parsePictureHeader(PictureState& state, StreamBits& bits);

// Called after every macroblock with its column and row (post-processing of the finished macroblock).
using MacroblockDone = void (*)(void* context, int mbX, int mbY);

struct PictureTargets {
  PlaneSet current;    // the picture being decoded
  PlaneSet reference;  // the previous picture; its border is filled here as predictions need it
  MacroblockDone macroblockDone = nullptr;
  void* context = nullptr;
};

// Decodes the picture whose header parsePictureHeader has just read: every macroblock into targets.current. An
// I-picture ends with the trailing fields when at least 17 bits remain: 16 bits, then the rounding toggle.
// Uses `block` (64 coefficients) as work area. Never fails: a damaged picture decodes to something.
void decodePicture(PictureState& state, StreamBits& bits, const PictureTargets& targets,
                   const dsp::DecoderKernelTable& kernels, int16_t* block);

// The motion-compensated prediction of the macroblock at (column, row) with vector v, from reference into
// current (both width x height), with the reference border filled as needed.
void motionCompensate311(PictureState& state, const PictureTargets& targets, const dsp::HalfPelKernels& kernels,
                         Vector311 v, int column, int row);

}  // namespace nubra::c311
