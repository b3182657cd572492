// Block decoding of MPEG-4 and short-header macroblocks: the coefficients of one 8x8 block, the intra DC, DC and
// AC prediction with the predictor planes of the core, inverse quantisation and the inverse DCT. The macroblock
// decoders call it per block (0..3 luminance, 4 U, 5 V) at the core's macroblock position (mbX, mbY).
#pragma once

#include <cstdint>

#include "decoder/decoder_instance.h"
#include "decoder/recon/coefficients.h"

namespace nubra::recon {

// Decodes an intra block and writes its samples into picture at the block's place: 1, or 0 for an invalid code,
// a coefficient index past 63 or a short-header INTRADC of 128 (the block may then be partly filled and nothing
// is written). In data-partitioned VOPs the caller has cleared the block and set the DC already.
int blockIntra(const PicturePlanes& picture, bitstream::BitReader& reader, DecoderCore& core, std::int16_t* block,
               int blockIndex, int coded);

// What the intra blocks of one macroblock (the core's position) share, found once for its six blocks: the
// quantiser and DC scalers, each block's predictor record and its place in the picture.
struct IntraMacroblock {
  bool shortHeader, dcVlc, partitioned, h263Dequant;
  int quantiser;  // 1..31
  int scaler[2];  // dc_scaler of luma and of chroma blocks
  BlockPredictors* record[6];
  int recordStride[2];  // of the luma and the chroma predictor planes
  std::uint8_t* destination[6];
  int destinationStride[6];
};
IntraMacroblock intraMacroblockOf(const PicturePlanes& picture, const DecoderCore& core);
// blockIntra with the macroblock's shared values.
int intraBlock(const IntraMacroblock& macroblock, bitstream::BitReader& reader, DecoderCore& core,
               std::int16_t* block, int blockIndex, int coded);

// Decodes an inter block into its residual, left in block: 1, or 0 for an invalid code or an index past 63 (the
// block then holds the coefficients placed so far, dequantised). An uncoded block is left all zero.
int blockInter(bitstream::BitReader& reader, DecoderCore& core, std::int16_t* block, int blockIndex, int coded);
// The coefficients of a coded inter block, dequantised, without the transform: 1, or 0 as blockInter. The
// macroblock decoders add their transform to the prediction in one step (addInterResidual).
int decodeInterBlock(bitstream::BitReader& reader, DecoderCore& core, std::int16_t* block);

// The coefficient decoders of the picture the core describes: reversible codes in I and P VOPs with
// reversible_vlc, the short-header codes, or the ordinary intra and inter codes.
CoefficientDecoder intraCoefficientDecoder(const DecoderCore& core);
CoefficientDecoder interCoefficientDecoder(const DecoderCore& core);

// DC and AC prediction of one intra block (block index and the core's mbX, mbY). predictionDirection: 1 predicts
// from the block above, 0 from the block on the left.
void selectPredictionDirection(DecoderCore& core, int blockIndex);
// Both add the prediction to block[0], scale it by blockDcScaler (cut to 16 bits) and store it in the DC plane;
// predictDc chooses the direction first, predictDcInDirection uses the core's.
void predictDc(DecoderCore& core, int blockIndex, std::int16_t* block);
void predictDcInDirection(DecoderCore& core, int blockIndex, std::int16_t* block);
// With ac_pred_flag: the first row (vertical) or column (horizontal) of the neighbour's stored coefficients.
void predictAc(DecoderCore& core, int blockIndex, std::int16_t* block);
// The same, scaled from the neighbour macroblock's quantiser, where that one differs: 1 when it was used.
int predictAcScaled(DecoderCore& core, int blockIndex, std::int16_t* block);
void storeAcPredictors(DecoderCore& core, int blockIndex, const std::int16_t* block);
// The same for a block whose first row and column are empty.
void storeEmptyAcPredictors(DecoderCore& core, int blockIndex);
// Resets the predictors that non-intra neighbours of the current macroblock (above-left, left, above) leave.
void resetPredictors(DecoderCore& core);

// Uncoded luminance intra blocks: a DC that a flat block of sample 16 or 235 comes back with through the DC
// scaler of quantiser is set to the value that restores that sample.
void snapFlatDc(std::int16_t* block, int quantiser);

}  // namespace nubra::recon
