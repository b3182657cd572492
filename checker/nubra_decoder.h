#pragma once
// The decoder core behind the checker's decoder seam.

#include "checker/video_decoder.h"

#include <memory>

namespace vettle {

// A decoder that talks to the decoder core's entry; its instance is made by create() and released with it.
std::unique_ptr<VideoDecoder> makeNubraDecoder();

}  // namespace vettle
