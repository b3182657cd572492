// Picture buffer figures, maps, re-creation on a new size, and border padding.
#include "decoder/recon/picture_buffers.h"
#include "decoder/decoder_instance.h"
#include "decoder/instance.h"
#include "tests/decoder/support/counting_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace nubra::recon {
namespace {

using test::CountingAllocator;

struct InstanceHolder {
  explicit InstanceHolder(int32_t version = 500) {
    CountingAllocator::reset();
    DecInitParams params = CountingAllocator::params(version);
    EXPECT_EQ(nubra(&handle, DEC_OPT_INIT, &params, nullptr), 0);
  }
  ~InstanceHolder() {
    nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
    EXPECT_EQ(CountingAllocator::live(), 0);
  }
  DecoderInstance& instance() { return *static_cast<DecoderInstance*>(handle); }
  DecoderCore& core() { return *instance().core; }
  void* handle = nullptr;
};

TEST(NubraBuffers, QcifFigures) {
  InstanceHolder h;
  ASSERT_EQ(ensurePictureBuffers(h.instance(), 176, 144), 0);
  const DecoderCore& c = h.core();
  EXPECT_EQ(c.mbWidth, 11);
  EXPECT_EQ(c.mbHeight, 9);
  EXPECT_EQ(c.mbCount, 99);
  EXPECT_EQ(c.mbNumberBits, 7);
  EXPECT_EQ(c.lumaStride, 208);
  EXPECT_EQ(c.lumaHeight, 176);
  EXPECT_EQ(c.chromaStride, 104);
  EXPECT_EQ(c.chromaHeight, 88);
  EXPECT_EQ(size_t(c.lumaStride) * c.lumaHeight * 3 / 2, 54912u);
  const DecoderInstance& i = h.instance();
  EXPECT_EQ(i.backwardReference.y - i.raw[2].y, 3344);
  EXPECT_EQ(i.forwardReference.y - i.raw[1].y, 3344);
  EXPECT_EQ(i.bPicture.y - i.raw[0].y, 3344);
  EXPECT_EQ(i.forwardReference.u - i.raw[1].u, 8 * 104 + 8);
  EXPECT_EQ(i.raw[1].u - i.raw[1].y, 208 * 176);
  EXPECT_EQ(i.raw[1].v - i.raw[1].u, 104 * 88);
  EXPECT_EQ(c.mcWidth, 176);
  // Maps: -1 inside, -2 on the top row and the side columns; DC planes 1024 on the border.
  EXPECT_EQ(c.mbTypeMap.at(0, 0), -1);
  EXPECT_EQ(c.mbTypeMap.at(10, 8), -1);
  EXPECT_EQ(c.mbTypeMap.at(-1, 3), -2);
  EXPECT_EQ(c.mbTypeMap.at(5, -1), -2);
  EXPECT_EQ(c.mbTypeMap.at(c.mapColumns, 3), -2);
  EXPECT_EQ(c.mbTypeMap.at(c.mbWidth, 3), -2);  // the spare column right of a width that is a multiple of 16
  EXPECT_EQ(c.notCodedMap[0], -1);
  EXPECT_EQ(c.lumaDcPlane.at(-1, 5), 1024);
  EXPECT_EQ(c.lumaDcPlane.at(5, -1), 1024);
  EXPECT_EQ(c.lumaDcPlane.at(0, 0), 0);
  EXPECT_EQ(c.chromaDcPlanes[1].at(-1, -1), 1024);
  EXPECT_NE(c.deringMaps.flagsCurrent, nullptr);
}

TEST(NubraBuffers, MotionCompensationSizeByVersion) {
  struct Case {
    int32_t version;
    int32_t mcWidth;
  };
  for (const Case& c : {Case{500, 192}, Case{400, 180}, Case{311, 192}, Case{0, 192}, Case{1, 192}}) {
    InstanceHolder h(c.version);
    ASSERT_EQ(ensurePictureBuffers(h.instance(), 180, 144), 0);
    EXPECT_EQ(h.core().mcWidth, c.mcWidth) << c.version;
  }
}

TEST(NubraBuffers, SizeLimitsAndRecreation) {
  InstanceHolder h;
  EXPECT_EQ(ensurePictureBuffers(h.instance(), 2049, 16), DEC_BAD_FORMAT);
  EXPECT_EQ(ensurePictureBuffers(h.instance(), 16, -1), DEC_BAD_FORMAT);
  EXPECT_EQ(h.instance().buffersExist, 0);
  EXPECT_EQ(releasePictureBuffers(h.instance()), DEC_BAD_ARGUMENT);
  ASSERT_EQ(ensurePictureBuffers(h.instance(), 176, 144), 0);
  const long liveSmall = CountingAllocator::live();
  ASSERT_EQ(ensurePictureBuffers(h.instance(), 176, 144), 0);
  EXPECT_EQ(CountingAllocator::live(), liveSmall);
  // A larger picture re-creates the buffers at the new size (no block is lost on the way).
  ASSERT_EQ(ensurePictureBuffers(h.instance(), 352, 288), 0);
  EXPECT_EQ(h.core().lumaStride, 24 * 16);
  EXPECT_EQ(CountingAllocator::live(), liveSmall);
  std::memset(h.instance().backwardReference.y - 16 * h.core().lumaStride - 16, 1,
              size_t(h.core().lumaStride) * h.core().lumaHeight);
}

TEST(NubraBuffers, FailedAllocationLeavesNothing) {
  for (long extra = 0; extra < 24; ++extra) {
    CountingAllocator::reset();
    DecInitParams params = CountingAllocator::params(500);
    void* handle = nullptr;
    ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, &params, nullptr), 0);
    const long before = CountingAllocator::live();
    CountingAllocator::reset(extra);
    auto& instance = *static_cast<DecoderInstance*>(handle);
    // Buffers the allocator refuses make the size one the decoder cannot take.
    const int result = ensurePictureBuffers(instance, 64, 48);
    if (result == DEC_BAD_FORMAT) {
      EXPECT_EQ(CountingAllocator::live(), 0) << extra;
      EXPECT_EQ(instance.buffersExist, 0);
    } else {
      EXPECT_EQ(result, 0);
    }
    const long during = CountingAllocator::live();
    nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
    EXPECT_EQ(CountingAllocator::live(), -before) << extra << " " << during;
  }
}

// Padding: every border sample equals the nearest edge sample of the (rounded or exact) area.
void checkPadding(const std::vector<uint8_t>& plane, int origin, int w, int h, int stride, int b) {
  auto at = [&](int x, int y) { return plane[size_t(origin + y * stride + x)]; };
  for (int y = -b; y < h + b; ++y) {
    for (int x = -b; x < w + b; ++x) {
      const int cx = x < 0 ? 0 : (x >= w ? w - 1 : x);
      const int cy = y < 0 ? 0 : (y >= h ? h - 1 : y);
      ASSERT_EQ(at(x, y), at(cx, cy)) << x << "," << y;
    }
  }
}

TEST(NubraPadding, BorderAndCornersReplicateEdges) {
  struct Case {
    int w, h, b;
    bool rounded;
    int paddedW, paddedH;
  };
  for (const Case& c :
       {Case{180, 144, 16, true, 192, 144}, Case{180, 144, 16, false, 180, 144}, Case{90, 72, 8, true, 96, 72},
        Case{45, 30, 8, false, 45, 30}, Case{16, 16, 16, true, 16, 16}}) {
    const int stride = (c.w + 15) / 16 * 16 + 2 * c.b + 16;
    const int rows = (c.h + 15) / 16 * 16 + 2 * c.b;
    std::vector<uint8_t> plane(size_t(stride) * rows, 0xEE);
    std::mt19937 random(7);
    const int origin = c.b * stride + c.b;
    for (int y = 0; y < c.paddedH; ++y)
      for (int x = 0; x < c.paddedW; ++x) plane[size_t(origin + y * stride + x)] = uint8_t(random());
    if (c.rounded) {
      padPictureRounded(plane.data() + origin, c.w, c.h, stride, c.b);
    } else {
      padPictureExact(plane.data() + origin, c.w, c.h, stride, c.b);
    }
    checkPadding(plane, origin, c.paddedW, c.paddedH, stride, c.b);
  }
}

TEST(NubraPadding, ReferencePictureByVersion) {
  for (int32_t version : {500, 400}) {
    InstanceHolder h(version);
    ASSERT_EQ(ensurePictureBuffers(h.instance(), 180, 144), 0);
    const DecoderCore& c = h.core();
    PicturePlanes p = h.instance().backwardReference;
    for (int y = 0; y < 144; ++y)
      for (int x = 0; x < 192; ++x) p.y[y * c.lumaStride + x] = uint8_t(x + y);
    padReferencePicture(h.instance(), p);
    // Left of (0, 0) and above it: the corner sample.
    EXPECT_EQ(p.y[-16], p.y[0]);
    EXPECT_EQ(p.y[-16 * c.lumaStride], p.y[0]);
    // Right of the row: sample 191 (rounded) or sample 179 (exact).
    const int lastColumn = version == 500 ? 191 : 179;
    EXPECT_EQ(p.y[lastColumn + 5], uint8_t(lastColumn)) << version;
  }
}

TEST(NubraPadding, MarkPacketStart) {
  InstanceHolder h;
  ASSERT_EQ(ensurePictureBuffers(h.instance(), 176, 144), 0);
  DecoderCore& c = h.core();
  markPacketStart(c, 2 * 11 + 4);
  for (int x = -1; x < 11; ++x) EXPECT_EQ(c.mbTypeMap.at(x, 1), -2) << x;
  for (int x = -1; x < 4; ++x) EXPECT_EQ(c.mbTypeMap.at(x, 2), -2) << x;
  EXPECT_EQ(c.mbTypeMap.at(4, 2), -1);
  EXPECT_EQ(c.mbTypeMap.at(0, 0), -1);
  EXPECT_EQ(c.packetBoundary, 1);
}

}  // namespace
}  // namespace nubra::recon
