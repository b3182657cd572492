// Default until the short-header GOB layer exists: the GOB's macroblocks are passed over.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

int decodeGobLayer(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  const int perGob = c.mbsPerGob > 0 ? c.mbsPerGob : c.mbWidth;
  c.mbNumber += perGob;
  if (c.mbWidth > 0) {
    c.mbX = c.mbNumber % c.mbWidth;
    c.mbY = c.mbNumber / c.mbWidth;
  }
  return 1;
}

}  // namespace nubra::recon
