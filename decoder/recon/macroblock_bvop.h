// The macroblock layer of B-VOPs: the header codes (MODB, MB_TYPE, CBPB, DBQUANT), the interlaced fields, the
// forward, backward and direct-delta vectors with their predictors (zero at the start of every macroblock row and
// of every video packet), and the residual over the prediction of the macroblock's type. decodeMacroblocksB and
// finishBVop themselves are the seams of layer_seams.h.
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::recon {

// MODB: 0 (code 1: no MB_TYPE, no CBPB), 1 (00: both present), 2 (01: MB_TYPE present, CBPB absent).
int decodeModb(bitstream::BitReader& r);
// MB_TYPE: 0 direct (1), 1 interpolated (01), 2 backward (001), 3 forward (0001); -1 for 0000 (nothing consumed).
int decodeMbTypeB(bitstream::BitReader& r);
// CBPB: six bits, bit 5 for block 0.
int decodeCbpb(bitstream::BitReader& r);
// DBQUANT: 0 (0), -2 (10), +2 (11).
int decodeDbquant(bitstream::BitReader& r);

// dct_type, field_prediction and the field references of a B macroblock from the core's bMbType and cbpb.
void decodeInterlacedInfoB(bitstream::BitReader& r, DecoderCore& core);

// One vector of the current macroblock: mode 3 forward, 2 backward, 0 the direct delta; field 0 frame, 1 top,
// 2 bottom. Stored into entry 4 (forward, delta) or 5 (backward) of the frame or bottom-field array; the
// predictors of the direction follow frame and field vectors. 1, or 0 for an invalid motion code.
int decodeMotionVectorB(bitstream::BitReader& r, DecoderCore& core, int mode, int field);

}  // namespace nubra::recon
