// The logo overlay: a small built-in image lightening the luma near the bottom-right corner of every output
// picture, faded in after the first second of video and out again a few seconds later. It is drawn into the
// picture being output only, never into a reference picture, and only when it lies wholly inside the picture.
#pragma once

#include <cstdint>

#include "decoder/dsp/post_kernels.h"

namespace nubra::post {

struct LogoPlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;  // also the bitmap's row length
  int32_t height = 0;
  const uint8_t* bitmap = nullptr;
  bool inside = false;  // the rectangle lies within the picture: only then is it drawn
};

// The built-in images, one byte per pixel, rows back to back.
inline constexpr int kLargeLogoWidth = 80, kLargeLogoHeight = 32;
inline constexpr int kSmallLogoWidth = 48, kSmallLogoHeight = 16;
const uint8_t* largeLogo();
const uint8_t* smallLogo();

// The logo for a picture of width × height luma samples: the small image up to 352 columns, on the macroblock
// grid at least 8 samples from the right and bottom borders.
LogoPlacement placeLogo(int width, int height);

// Alpha before the picture numbered `frameCounter` since the picture size was set up; the result is kept within
// 0..150, so repeated steps for a call that decoded no picture cannot push it further.
int32_t updateLogoFade(int32_t frameCounter, int32_t alpha);

// Blends the 16 × 16 part of the logo under the macroblock whose top-left luma sample (x, y) lies in the logo.
void blendLogoMacroblock(const dsp::PostKernels& kernels, const LogoPlacement& logo, uint8_t* macroblockLuma,
                         int lumaStride, int x, int y, int alpha);
// Blends the whole logo into a picture whose top-left luma sample is `luma`.
void blendLogoFrame(const dsp::PostKernels& kernels, const LogoPlacement& logo, uint8_t* luma, int lumaStride,
                    int alpha);

}  // namespace nubra::post
