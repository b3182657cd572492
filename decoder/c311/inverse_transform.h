// The inverse DCT of codec-311 inter blocks: a separable 32-bit transform, rows then columns. The block arrives
// transposed (the coefficient of vertical frequency v and horizontal frequency u at 8u + v, as the inter block
// decoder places it); the residual leaves in normal orientation, each value clamped to -256..255.
//
// The column pass scales every product term down by 8 (the +4 and >> 3 steps) before the butterflies, the even
// part as well as the odd part, so that both meet the 256-scaled DC term. Leaving the even part unscaled makes
// every block with a coefficient in columns 2, 4 or 6 of the row results come out up to eight times too strong,
// which no decoder of this generation produces; the decoder's own kernel for this role is therefore not used
// until it scales the even part too.
#pragma once

#include <cstdint>

namespace nubra::c311 {

void inverseTransform311(int16_t* block);

}  // namespace nubra::c311
