#include "checker/nubra_decoder.h"

namespace vettle {

// Until the decoder core's entry is linked in, the run has no decoder: every decode reports a failure.
std::unique_ptr<VideoDecoder> makeNubraDecoder() { return nullptr; }

}  // namespace vettle
