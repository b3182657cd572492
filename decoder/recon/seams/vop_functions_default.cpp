// Default until motion compensation and the coefficient decoders exist: nothing to select.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

void selectVopFunctions(DecoderInstance&) {}

}  // namespace nubra::recon
