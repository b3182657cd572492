// Defaults until the codec-311 picture layer exists: every header is taken, nothing is decoded.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

int parsePictureHeader311(DecoderInstance&) { return 0; }

void decodePicture311(DecoderInstance&) {}

}  // namespace nubra::recon
