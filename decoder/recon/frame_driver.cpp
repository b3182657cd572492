#include "decoder/recon/frame_driver.h"

namespace nubra::recon {

int decodeFrameMpeg4(DecoderInstance& instance, const uint8_t* bitstream, uint32_t length, uint8_t*, int, int,
                     FrameRequest, int) {
  bitstream::initBitReader(*instance.reader, bitstream, length);
  instance.core->chunk = bitstream;
  instance.core->chunkLength = length;
  return DEC_OK;
}

int decodeFrame311(DecoderInstance& instance, const uint8_t* bitstream, uint32_t length, uint8_t*, int, int) {
  bitstream::initBitReader(*instance.reader, bitstream, length);
  instance.core->chunk = bitstream;
  instance.core->chunkLength = length;
  return DEC_OK;
}

void resetFrameState(DecoderInstance&) {}

}  // namespace nubra::recon
