// Default until the P/S-VOP macroblock layer exists: no macroblock is decoded.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

int decodeMacroblocksP(DecoderInstance&) { return 0; }

}  // namespace nubra::recon
