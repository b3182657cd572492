// The frame drivers: one chunk of bitstream per decode call.
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::recon {

// What a decode call asks of the MPEG-4 driver.
enum class FrameRequest {
  Full,           // DEC_OPT_FRAME_STATS: decode the chunk fully
  HeadersOnly,    // DEC_OPT_FRAME_INFO: stream headers up to the GOV header
  VopHeaderOnly,  // DEC_OPT_FRAME: stream headers and the first VOP header, no macroblocks, no output
};

// MPEG-4 and short-header chunks: 0, 1 (out of memory), 2, or a VOL rejection code.
int decodeFrameMpeg4(DecoderInstance& instance, const uint8_t* bitstream, uint32_t length, uint8_t* output, int stride,
                     int render, FrameRequest request, int skipFlag);

// Codec-311 chunks (always decoded fully): 0, 1 or 2.
int decodeFrame311(DecoderInstance& instance, const uint8_t* bitstream, uint32_t length, uint8_t* output, int stride,
                   int render);

// The picture hook used while the picture shown is not the one being decoded: runs the saved macroblock hook over
// every macroblock in raster order, then the saved picture hook.
void postPictureDeferred(DecoderInstance& instance, uint8_t* dest, int destStride);

// Whether the last decoded reference picture has not been output since it was decoded (reordered output shows it
// after the B-VOPs that follow it in the stream, and a call without rendering shows nothing). A drop chunk (one
// byte 0x7F) outputs it; a caller at the end of its stream feeds one to receive the stream's last picture.
bool holdsPictureBack(const DecoderInstance& instance);

// DEC_OPT_RESET: forgets held VOPs and the packed-chunk state; the next picture starts afresh.
void resetFrameState(DecoderInstance& instance);

}  // namespace nubra::recon
