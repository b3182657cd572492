// Default until the I-VOP macroblock layer exists: no macroblock is decoded.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

int decodeMacroblocksI(DecoderInstance&) { return 0; }

}  // namespace nubra::recon
