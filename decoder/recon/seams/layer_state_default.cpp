// Default until a later layer keeps per-instance state of its own: nothing to release.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

void releaseLayerState(DecoderInstance&) {}

}  // namespace nubra::recon
