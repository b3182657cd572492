// Default until post-processing keeps state per picture size: nothing to set up.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

void pictureBuffersCreated(DecoderInstance&) {}

}  // namespace nubra::recon
