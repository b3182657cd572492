// Default until the B-VOP macroblock layer exists: no macroblock is decoded and the finishing pass does nothing.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

int decodeMacroblocksB(DecoderInstance&) { return 0; }

void finishBVop(DecoderInstance&) {}

}  // namespace nubra::recon
