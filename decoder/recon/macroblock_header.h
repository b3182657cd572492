// The macroblock header codes of I-, P- and S-VOPs and short-header pictures: MCBPC, CBPY, DQUANT and the
// interlaced fields.
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::recon {

// MCBPC of I-VOPs and short-header I pictures: cbpc * 16 + mb_type; 7 for the stuffing code (consumed); -1 for
// an invalid code (nothing consumed).
int decodeMcbpcI(bitstream::BitReader& r);
// MCBPC of P- and S-VOPs and short-header P pictures: cbpc * 16 + mb_type; 255 for the stuffing code (consumed,
// mb_type 7 after masking); -1 for an invalid code (nothing consumed).
int decodeMcbpcP(bitstream::BitReader& r);
// CBPY: the coded-block bits of the four luminance blocks, complemented (15 - value) for non-intra macroblocks;
// -1 for an invalid code (nothing consumed).
int decodeCbpy(bitstream::BitReader& r, bool intra);
// DQUANT: reads two bits and changes the running quantiser by -1, -2, 1 or 2, kept within 1..31; outside
// short-header pictures the intra DC VLC decision follows the new quantiser.
void applyDquant(bitstream::BitReader& r, DecoderCore& core);
// The interlaced fields of an I-, P- or S-VOP macroblock (dct_type, field_prediction, field references), from the
// core's mbType, cbp and mcsel; the references also go into fieldRefMap.
void decodeInterlacedInfo(bitstream::BitReader& r, DecoderCore& core);

}  // namespace nubra::recon
