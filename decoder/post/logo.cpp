#include "decoder/post/logo.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace nubra::post {

namespace {

// A plain mark: a bright two-pixel frame round a dim field with three bright bars in the middle.
template <int W, int H>
std::array<uint8_t, W * H> drawLogo() {
  std::array<uint8_t, W * H> image{};
  const int barWidth = W / 10;
  const int barGap = barWidth;
  const int barsLeft = (W - 3 * barWidth - 2 * barGap) / 2;
  for (int r = 0; r < H; ++r) {
    for (int c = 0; c < W; ++c) {
      uint8_t value = 40;
      if (r < 2 || r >= H - 2 || c < 2 || c >= W - 2) {
        value = 220;
      } else if (r >= H / 4 && r < H - H / 4) {
        const int offset = c - barsLeft;
        if (offset >= 0 && offset < 3 * barWidth + 2 * barGap && offset % (barWidth + barGap) < barWidth) {
          value = 180;
        }
      }
      image[static_cast<std::size_t>(r * W + c)] = value;
    }
  }
  return image;
}

}  // namespace

const uint8_t* largeLogo() {
  static const auto image = drawLogo<kLargeLogoWidth, kLargeLogoHeight>();
  return image.data();
}

const uint8_t* smallLogo() {
  static const auto image = drawLogo<kSmallLogoWidth, kSmallLogoHeight>();
  return image.data();
}

LogoPlacement placeLogo(int width, int height) {
  LogoPlacement logo;
  const bool small = width <= 352;
  logo.width = small ? kSmallLogoWidth : kLargeLogoWidth;
  logo.height = small ? kSmallLogoHeight : kLargeLogoHeight;
  logo.bitmap = small ? smallLogo() : largeLogo();
  logo.x = ((width - logo.width - 8) / 16) * 16;
  logo.y = ((height - logo.height - 8) / 16) * 16;
  if (width < 80) logo.x = width;
  if (height < 32) logo.y = height;
  logo.inside = logo.x >= 0 && logo.y >= 0 && logo.x + logo.width <= width && logo.y + logo.height <= height;
  return logo;
}

int32_t updateLogoFade(int32_t n, int32_t alpha) {
  if (n < 25 || n > 425) {
    alpha = 0;
  } else if (n >= 26 && n <= 174) {
    alpha += 1;
  } else if (n >= 176 && n <= 274) {
    alpha = 150;
  } else if (n >= 276 && n <= 424) {
    alpha -= 1;
  }
  return std::clamp(alpha, 0, 150);
}

void blendLogoMacroblock(const dsp::PostKernels& kernels, const LogoPlacement& logo, uint8_t* macroblockLuma,
                         int lumaStride, int x, int y, int alpha) {
  if (!logo.inside || x < logo.x || x >= logo.x + logo.width || y < logo.y || y >= logo.y + logo.height) return;
  const uint8_t* bitmap = logo.bitmap + static_cast<std::ptrdiff_t>(y - logo.y) * logo.width + (x - logo.x);
  kernels.logoBlend16(macroblockLuma, lumaStride, bitmap, logo.width, alpha);
}

void blendLogoFrame(const dsp::PostKernels& kernels, const LogoPlacement& logo, uint8_t* luma, int lumaStride,
                    int alpha) {
  if (!logo.inside) return;
  kernels.logoBlendRect(luma + static_cast<std::ptrdiff_t>(logo.y) * lumaStride + logo.x, lumaStride, logo.bitmap,
                        logo.width, logo.height, alpha);
}

}  // namespace nubra::post
