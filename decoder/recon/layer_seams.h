// Where the frame driver hands over to the layers that decode macroblocks, form predictions, post-process and
// write pictures. Each function is defined once, by the layer that implements it (recon/, post/, c311/).
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::recon {

// --- Macroblock layer (I, P, S and short-header pictures) ---
// One macroblock at the core's position (mbX, mbY, mbNumber): 1 when it was decoded and the position advanced,
// 0 when not (stuffing or an error; the position unchanged).
int decodeMacroblocksI(DecoderInstance& instance);
int decodeMacroblocksP(DecoderInstance& instance);
// One GOB of a short-header picture (starting at the core's position); 1.
int decodeGobLayer(DecoderInstance& instance);

// --- B-VOP macroblocks ---
// Before the macroblocks of a B-VOP (its pictures chosen): what every macroblock predicts with.
void prepareBVop(DecoderInstance& instance);
// One macroblock of a B-VOP: always decoded and the position advanced (1); nothing in it is reported.
int decodeMacroblocksB(DecoderInstance& instance);
// After the macroblock loops of a B-VOP: the macroblocks from mbNumber to the last that the loops did not reach
// are copied from the earlier reference (zero vector, forward prediction).
void finishBVop(DecoderInstance& instance);

// --- Data-partitioned packets (I and P/S VOPs) ---
// Decodes the packet that starts at the core's position: 1 done, 0 failed (the driver then searches the next
// resync marker).
int decodePartitionedPacketI(DecoderInstance& instance);
int decodePartitionedPacketP(DecoderInstance& instance);

// --- Per-VOP selections ---
// Motion-compensation operations (by vop_rounding_type, quarter_sample and the debug switches) and coefficient
// decoders for the VOP the core describes.
void selectVopFunctions(DecoderInstance& instance);

// --- Post-processing and output ---
// Installs the converters of core.outputFormat (after DEC_OPT_OUTPUT_FORMAT and at creation).
void installOutputConverters(DecoderInstance& instance);
// Chooses the per-VOP post-processing hooks and the macroblock output operation from the mask, the render flag
// and the output format, saving copies of both hooks.
void selectPostProcessing(DecoderInstance& instance);
// After the macroblock hooks of a picture (core.macroblockHooksInOrder): outputs the macroblocks of a row that a
// hook copying whole rows still holds back, and clears core.macroblockHooksInOrder.
void finishMacroblockRows(DecoderInstance& instance);
// Advances the logo fade once per chunk.
void advanceLogoFade(DecoderInstance& instance);
// The noise tables for a strength (8 - the caller's value); called when DEC_OPT_PARAMETER turns noise on.
void setupNoiseTables(DecoderInstance& instance, int strength);
// Converts a caller's planar picture (DEC_OPT_CONVERT): planes Y, U, V of width x height with strides width and
// width / 2, into dest with the selected converter.
void convertPicture(DecoderInstance& instance, const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dest,
                    int destStride);
// Called when picture buffers were (re)created for a new size: the noise filter state for the luma stride and
// padded height, and the logo placement for the picture size.
void pictureBuffersCreated(DecoderInstance& instance);

// --- Codec 311 ---
// Parses the picture header at the bit reader: 0, or 2 for a header the decoder cannot take.
int parsePictureHeader311(DecoderInstance& instance);
// Decodes the picture into the backward reference and outputs it.
void decodePicture311(DecoderInstance& instance);

}  // namespace nubra::recon
