// Lazy border filling of codec-311 reference pictures. Instead of padding the whole border after every picture,
// the border segments that a prediction will read are filled on demand, each at most once per picture, by edge
// replication from the visible picture: left and right segments repeat the first or last sample of each row,
// top and bottom segments the first or last row, corners the corner sample. Luminance segments are 16 samples
// long and 16 deep, chrominance segments 8 by 8; one segment index covers the same picture area in all three
// planes.
#pragma once

#include "decoder/c311/picture_state.h"

namespace nubra::c311 {

// Clears every flag: called at the start of each picture, whose reference border is then unknown.
void clearEdgeFlags(EdgeFlags& flags);

// Fills the border of `reference` (a picture of width x height) that 16x16 luminance prediction at half-sample
// position (lumaX, lumaY) and 8x8 chrominance prediction at (chromaX, chromaY) read. The area read spans from
// X >> 1 up to, not including, ((X + 2) >> 1) + block size, in each direction.
void emulateEdges(EdgeFlags& flags, const PlaneSet& reference, int width, int height, int lumaX, int lumaY, int chromaX,
                  int chromaY);

}  // namespace nubra::c311
