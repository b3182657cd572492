// Default until the data-partitioned macroblock layer exists: every packet fails.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

int decodePartitionedPacketI(DecoderInstance&) { return 0; }

int decodePartitionedPacketP(DecoderInstance&) { return 0; }

}  // namespace nubra::recon
