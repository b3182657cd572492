// What a caller of the decoder receives from a clip: the clip's chunks decoded through the entry the way a player
// decodes them (I420 output of the clip's size into one buffer, rendering on, one call per chunk, and at the end
// of the stream one drop chunk when the decoder still holds a picture back), with the caller's buffer taken after
// every call that output a picture.
#pragma once

#include "decoder/dsp/kernel_level.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nubra::test {

struct DeliveredPictures {
  int width = 0, height = 0;
  size_t frameBytes = 0;                       // width * height + 2 * (width / 2) * (height / 2)
  std::vector<std::vector<uint8_t>> pictures;  // I420, in the order delivered
  std::vector<int> results;                    // the entry's result of every call, the drop chunk included
};

// Codec 311 for clips whose FourCC says so, else 500. mode as DecInitParams::mode.
DeliveredPictures deliverClip(const std::string& clip, dsp::KernelLevel level, int mode = 0);

}  // namespace nubra::test
