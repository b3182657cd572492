// Coded-block-pattern prediction of codec-311 I-pictures: the four luminance bits of a decoded pattern are
// differences against a prediction from the final patterns of the neighbouring blocks.
#pragma once

#include <cstdint>

#include "decoder/c311/picture_state.h"

namespace nubra::c311 {

// The final luminance bits of blocks 0..3 from the neighbours' final bits: AL3 (block 3 of the above-left
// macroblock), A2 and A3 (blocks 2, 3 of the above one), L1 and L3 (blocks 1, 3 of the left one). Pattern bits
// are bit 5 for block 0 down to bit 0 for block 5; the chrominance bits pass unchanged.
int predictCodedBlockPattern(int decoded, int al3, int a2, int a3, int l1, int l3);

// The final pattern of the macroblock at the state's position, from its decoded pattern and the neighbours in
// the state's map (zero outside the picture), stored in the map.
int predictCodedBlockPattern(PictureState& state, int decoded);

}  // namespace nubra::c311
