// The reference frames of a clip of tests/data/video: NAME.yuv.xz, the frames an independent decoder made from
// the clip's stream, I420 in display order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nubra::test {

// The decompressed frames of a clip; empty when the file is missing or damaged.
std::vector<uint8_t> referenceFrames(const std::string& clip);

// Peak signal-to-noise ratio in dB of two pictures of n bytes; 99 when they are equal.
double psnr(const uint8_t* a, const uint8_t* b, size_t n);

}  // namespace nubra::test
