// The release seam of the later layers: the codec-311 layer's state goes with the instance. A layer that keeps
// per-instance state of its own releases it here as well.
#include "decoder/c311/instance_state.h"
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

void releaseLayerState(DecoderInstance& instance) { c311::releasePictureState(instance); }

}  // namespace nubra::recon
