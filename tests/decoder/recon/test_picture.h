// A decoded-picture layout for prediction tests: Y, U and V planes in one allocation of exactly the size the
// decoder's picture buffers have (planes with a border of 16 luma and 8 chroma samples, Y then U then V), so
// that ASan reports any read beyond them. Borders are filled by edge replication.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/recon/mc_p.h"

namespace nubra::recon::test {

struct TestPicture {
  int mbWidth, mbHeight;
  int lumaStride, lumaRows;
  std::vector<std::uint8_t> storage;
  PlaneSet planes;

  TestPicture(int mbw, int mbh) : mbWidth(mbw), mbHeight(mbh) {
    lumaStride = (mbw + 2) * 16;
    lumaRows = (mbh + 2) * 16;
    storage.assign(static_cast<std::size_t>(lumaStride * lumaRows * 3 / 2), 0);
    std::uint8_t* y = storage.data();
    std::uint8_t* u = y + lumaStride * lumaRows;
    std::uint8_t* v = u + lumaStride * lumaRows / 4;
    planes = {y + 16 * lumaStride + 16, u + 8 * (lumaStride / 2) + 8, v + 8 * (lumaStride / 2) + 8};
  }

  int width() const { return 16 * mbWidth; }
  int height() const { return 16 * mbHeight; }
  int chromaStride() const { return lumaStride / 2; }

  // Random picture content, then the borders replicated from the edges.
  void fillRandom(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(0, 255);
    fill([&](int, int, int) { return sample(rng); });
  }

  // value(plane 0..2, x, y) for every picture sample, then the borders.
  template <typename F>
  void fill(F value) {
    for (int p = 0; p < 3; ++p) {
      const int w = p ? width() / 2 : width(), h = p ? height() / 2 : height();
      const int stride = p ? chromaStride() : lumaStride;
      std::uint8_t* origin = plane(p);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) origin[y * stride + x] = static_cast<std::uint8_t>(value(p, x, y));
      }
      pad(origin, stride, w, h, p ? 8 : 16);
    }
  }

  std::uint8_t* plane(int p) const { return p == 0 ? planes.y : (p == 1 ? planes.u : planes.v); }

  // The sample at (x, y) of a plane, where x and y may lie in the border.
  int at(int p, int x, int y) const {
    const int stride = p ? chromaStride() : lumaStride;
    return plane(p)[y * stride + x];
  }

 private:
  static void pad(std::uint8_t* origin, int stride, int w, int h, int border) {
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = origin + y * stride;
      for (int k = 1; k <= border; ++k) {
        row[-k] = row[0];
        row[w - 1 + k] = row[w - 1];
      }
    }
    for (int k = 1; k <= border; ++k) {
      for (int x = -border; x < w + border; ++x) {
        origin[-k * stride + x] = origin[x];
        origin[(h - 1 + k) * stride + x] = origin[(h - 1) * stride + x];
      }
    }
  }
};

}  // namespace nubra::recon::test
