// The per-picture headers: the MPEG-4 VOP header, the H.263 short video header, the video packet header, and
// the guessing of vop_time_increment_resolution for streams whose VOL is missing.
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::bitstream {

// VOP header: 0; -1 no VOP start code within reach; 2 f_code 0, more than three warping points or a bad
// trajectory; 4 a static-sprite S-VOP.
int parseVopHeader(BitReader& r, DecoderCore& core);
void parseVopComplexityEstimation(BitReader& r, DecoderCore& core);

// Short video header: 0 parsed (or the end-of-sequence marker); -1 none here; 2 unsupported source_format.
int parseShortVideoHeader(BitReader& r, DecoderCore& core);

// Video packet header (the stuffing before the resync marker at the reader): 0 parsed; 2 the header extension
// contradicts the VOP header.
int parseVideoPacketHeader(BitReader& r, DecoderCore& core);

// Table 6-21: whether intra DC values use the DC VLC for this quantiser and intra_dc_vlc_thr.
int useIntraDcVlcRule(int quantiser, int intraDcVlcThr);

// Quantisers from any header are kept within 1..31.
inline int clampQuantiser(int q) { return q < 1 ? 1 : (q > 31 ? 31 : q); }

// After a failed VOP header or a VOP that left bits over: 1 retry the chunk with the next smaller time
// resolution guess (2^15 down to 2^0), 0 give up. `left` is the bits left in the chunk.
int retryTimeResolution(int64_t left, DecoderCore& core);

// The step shared by the header retry and the decode loop: with the counter at 0 or above, take the next guess
// and give 1; at -1 restore 15 and give 0; else 0.
int nextTimeResolutionGuess(DecoderCore& core);

}  // namespace nubra::bitstream
