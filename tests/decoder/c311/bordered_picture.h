// Test-only picture with the decoder's layout: a border of 16 luma / 8 chroma samples around the
// macroblock-rounded area, strides (mbw + 2) * 16 and half that.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/c311/picture_state.h"

namespace nubra::c311::testing {

struct BorderedPicture {
  int lumaStride, chromaStride, lumaRows, chromaRows;
  std::vector<uint8_t> storage;
  PlaneSet planes{};

  BorderedPicture(int width, int height, uint8_t fill = 0x55) {
    const int mbw = (width + 15) / 16, mbh = (height + 15) / 16;
    lumaStride = (mbw + 2) * 16;
    lumaRows = (mbh + 2) * 16;
    chromaStride = lumaStride / 2;
    chromaRows = lumaRows / 2;
    storage.assign(static_cast<size_t>(lumaStride * lumaRows + 2 * chromaStride * chromaRows), fill);
    uint8_t* base = storage.data();
    planes.y = base + 16 * lumaStride + 16;
    planes.u = base + lumaStride * lumaRows + 8 * chromaStride + 8;
    planes.v = base + lumaStride * lumaRows + chromaStride * chromaRows + 8 * chromaStride + 8;
    planes.lumaStride = lumaStride;
    planes.chromaStride = chromaStride;
  }
};

}  // namespace nubra::c311::testing
