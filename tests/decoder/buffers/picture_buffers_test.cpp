// Picture buffer figures, maps, re-creation on a new size, and border padding.
#include "decoder/recon/picture_buffers.h"
#include "decoder/decoder_instance.h"
#include "decoder/instance.h"
#include "tests/decoder/support/counting_allocator.h"
#include "tests/decoder/support/fixture_clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
  EXPECT_EQ(c.lumaPredictors.at(-1, 5).dc, 1024);
  EXPECT_EQ(c.lumaPredictors.at(5, -1).dc, 1024);
  EXPECT_EQ(c.lumaPredictors.at(5, -1).top[3], 0);
  EXPECT_EQ(c.lumaPredictors.at(0, 0).dc, 0);
  EXPECT_EQ(c.chromaPredictors[1].at(-1, -1).dc, 1024);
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

// ---- pictures are cleared only where they could show what was never written ---------------------------------

// An allocator whose blocks arrive filled with one byte: decoding the same chunks through two of them, any sample
// of a picture block that reaches the caller without having been cleared or written shows as a difference.
template <uint8_t kFill>
struct FillingAllocator {
  static void* allocate(size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (block) std::memset(block, kFill, size);
    return block;
  }
  static void release(void* block) { std::free(block); }
};

struct CallRecord {
  std::vector<int> results;
  std::vector<std::vector<uint8_t>> outputs;  // the caller's buffer after every call
};

template <uint8_t kFill>
CallRecord decodeThrough(const std::vector<std::vector<uint8_t>>& chunks, int32_t codec, int mode, int width,
                         int height) {
  DecInitParams params{codec, mode, 0, &FillingAllocator<kFill>::allocate, &FillingAllocator<kFill>::release};
  void* handle = nullptr;
  EXPECT_EQ(nubra(&handle, DEC_OPT_INIT, &params, nullptr), 0);
  DecOutputFormat format{40, width, height, 1, 12, decFourcc("I420")};
  EXPECT_EQ(nubra(handle, DEC_OPT_OUTPUT_FORMAT, &format, nullptr), 0);
  CallRecord record;
  std::vector<uint8_t> output(size_t(width) * height * 3 / 2, 0x55);
  for (const auto& chunk : chunks) {
    DecFrameParams frame{output.data(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
    record.results.push_back(nubra(handle, DEC_OPT_FRAME_STATS, &frame, nullptr));
    record.outputs.push_back(output);
  }
  nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
  return record;
}

TEST(NubraBuffers, PicturesShowOnlyWhatWasWrittenOrCleared) {
  using Chunks = std::vector<std::vector<uint8_t>>;
  std::mt19937 random(51);
  // Streams whose pictures could show uncleared memory: from the start; starting with a P-, S- or B-VOP (no
  // picture decoded before the first reference is read); with a drop chunk before anything; and with VOPs cut
  // short or bits flipped, whose macroblock loops end early or fail part of the way through a macroblock.
  auto variants = [&random](const Chunks& chunks) {
    std::vector<Chunks> out{chunks};
    for (size_t skip : {1, 2, 3})
      if (chunks.size() > skip) out.emplace_back(chunks.begin() + long(skip), chunks.end());
    Chunks dropFirst{{0x7F}};
    dropFirst.insert(dropFirst.end(), chunks.begin(), chunks.end());
    out.push_back(dropFirst);
    Chunks cut = chunks, flipped = chunks;
    for (size_t i = 0; i < cut.size(); ++i) {
      if (i % 3 == 0 && cut[i].size() > 8) cut[i].resize(cut[i].size() / 2 + random() % (cut[i].size() / 3));
      for (int k = 0; k < 6 && flipped[i].size() > 40; ++k)
        flipped[i][20 + random() % (flipped[i].size() - 20)] ^= uint8_t(1u << (random() % 8));
    }
    out.push_back(cut);
    out.push_back(flipped);
    return out;
  };
  for (const std::string& clip : test::corpusClips()) {
    const auto source = test::loadClip(clip);
    const int32_t codec = source.eightCC.find("PEM3") != std::string::npos ? 311 : 500;
    Chunks chunks = source.chunks;
    if (chunks.size() > 6) chunks.resize(6);
    const std::vector<Chunks> streams = variants(chunks);
    for (size_t v = 0; v < streams.size(); ++v) {
      // Both modes for the stream as it is; its variants in mode 0, where packed VOPs are reordered.
      for (int mode = 0; mode <= (v == 0 ? 1 : 0); ++mode) {
        const CallRecord zeros = decodeThrough<0x00>(streams[v], codec, mode, source.width, source.height);
        const CallRecord ones = decodeThrough<0xFF>(streams[v], codec, mode, source.width, source.height);
        ASSERT_EQ(zeros.results, ones.results) << clip;
        for (size_t i = 0; i < zeros.outputs.size(); ++i) {
          ASSERT_TRUE(zeros.outputs[i] == ones.outputs[i])
              << clip << ", variant " << v << ", mode " << mode << ", call " << i;
        }
      }
    }
  }
}

// Decoding stream headers only (the checker's road) leaves the picture blocks as they were made: nothing is
// cleared for pictures that no VOP decodes or shows.
TEST(NubraBuffers, HeadersAloneLeaveThePicturesUntouched) {
  const auto source = test::loadClip("ip_cif");
  DecInitParams params{500, 0, 0, &FillingAllocator<0xA5>::allocate, &FillingAllocator<0xA5>::release};
  void* handle = nullptr;
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, &params, nullptr), 0);
  for (const auto& chunk : source.chunks) {
    DecFrameParams frame{nullptr, chunk.data(), uint32_t(chunk.size()), 0, 0, 0};
    ASSERT_EQ(nubra(handle, DEC_OPT_FRAME, &frame, nullptr), 0);
  }
  const DecoderInstance& instance = *static_cast<DecoderInstance*>(handle);
  ASSERT_EQ(instance.buffersExist, 1);
  const DecoderCore& c = *instance.core;
  const size_t blockBytes = size_t(c.lumaStride) * c.lumaHeight + 2 * size_t(c.chromaStride) * c.chromaHeight;
  for (const PicturePlanes& raw : instance.raw) {
    EXPECT_TRUE(std::all_of(raw.y, raw.y + blockBytes, [](uint8_t b) { return b == 0xA5; }));
  }
  nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
}

}  // namespace
}  // namespace nubra::recon
