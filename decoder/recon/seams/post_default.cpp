// Defaults until post-processing and picture output exist: no converters, no hooks, nothing written.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

void installOutputConverters(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  c.pictureConverter = c.macroblockConverter = c.portableConverter = nullptr;
}

void selectPostProcessing(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  c.mbPostProcessHook = c.savedMbPostProcessHook = nullptr;
  c.picturePostProcessHook = c.savedPicturePostProcessHook = nullptr;
  c.macroblockOutput = nullptr;
}

void advanceLogoFade(DecoderInstance&) {}

void setupNoiseTables(DecoderInstance&, int) {}

void convertPicture(DecoderInstance&, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int) {}

}  // namespace nubra::recon
