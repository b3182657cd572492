#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "decoder/decoder_instance.h"
#include "decoder/dsp/colour.h"
#include "decoder/dsp/kernel_table.h"
#include "decoder/nubra.h"
#include "decoder/post/picture_output.h"
#include "decoder/post/post_state.h"
#include "decoder/recon/frame_driver.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/picture_buffers.h"
#include "tests/decoder/support/fixture_clips.h"

namespace {

using nubra::DecoderCore;
using nubra::DecoderInstance;
using nubra::dsp::KernelLevel;

constexpr uint8_t kGuard = 0x5A;
constexpr int kGuardBytes = 256;

struct FormatCase {
  const char* name;
  uint32_t compression;
  uint16_t bits;
  int bytesPerPixel;  // 0 planar (12 bits per pixel)
};

const FormatCase kI420{"I420", nubra::decFourcc("I420"), 12, 0};
const FormatCase kYv12{"YV12", nubra::decFourcc("YV12"), 12, 0};
const FormatCase kYuy2{"YUY2", nubra::decFourcc("YUY2"), 16, 2};
const FormatCase kUyvy{"UYVY", nubra::decFourcc("UYVY"), 16, 2};
const FormatCase kRgb24{"RGB24", nubra::kCompressionRgb, 24, 3};
const FormatCase kRgb32{"RGB32", nubra::kCompressionRgb, 32, 4};
const FormatCase kAbgr24{"ABGR24", nubra::decFourcc("ABGR"), 24, 3};
const FormatCase kRgb555{"RGB555", nubra::kCompressionRgb, 16, 2};

// One decoder instance with buffers for a picture, a decoded picture filled with test content, and a
// destination with a guard band; hooks run the way the frame driver runs them.
class Harness {
 public:
  Harness(int width, int height, const FormatCase& format, bool topDown = false,
          KernelLevel level = KernelLevel::IntegerSse)
      : width_(width), height_(height), format_(format) {
    nubra::dsp::forceKernelLevel(level);
    EXPECT_EQ(nubra::nubra(&handle_, nubra::DEC_OPT_INIT, nullptr, nullptr), 0);
    nubra::dsp::clearForcedKernelLevel();
    nubra::DecOutputFormat f{40, width, topDown ? -height : height, 1, format.bits, format.compression};
    EXPECT_EQ(nubra::nubra(handle_, nubra::DEC_OPT_OUTPUT_FORMAT, &f, nullptr), 0);
    EXPECT_EQ(nubra::recon::ensurePictureBuffers(instance(), width, height), 0);
    DecoderCore& c = core();
    c.displayPicture = c.targetPicture = &instance().backwardReference;
    c.outputPlanes = instance().backwardReference;
    c.render = 1;
    c.vopCodingType = 1;
    nubra::post::seedOutputDither(instance(), 7);
    std::mt19937 rng(static_cast<uint32_t>(width * 31 + height));
    auto& pic = instance().backwardReference;
    for (int r = 0; r < c.lumaHeight - 16; ++r)
      for (int x = 0; x < c.lumaStride - 16; ++x)
        pic.y[r * c.lumaStride + x] = static_cast<uint8_t>(((x / 8 + r / 8) % 2 ? 60 : 170) + rng() % 12);
    for (int r = 0; r < c.chromaHeight - 8; ++r)
      for (int x = 0; x < c.chromaStride - 8; ++x) {
        pic.u[r * c.chromaStride + x] = static_cast<uint8_t>(90 + (x * 3 + r) % 80);
        pic.v[r * c.chromaStride + x] = static_cast<uint8_t>(200 - (x + r * 5) % 90);
      }
    for (int y = 0; y < c.mbHeight; ++y)
      for (int x = 0; x < c.mbWidth; ++x) c.quantiserMap.at(x, y) = static_cast<int8_t>(4 + (x + 2 * y) % 20);
  }
  ~Harness() { nubra::nubra(handle_, nubra::DEC_OPT_RELEASE, nullptr, nullptr); }

  DecoderInstance& instance() { return *static_cast<DecoderInstance*>(handle_); }
  DecoderCore& core() { return *instance().core; }
  void* handle() { return handle_; }

  int destStride() const { return width_ + 4; }
  size_t destBytes() const {
    if (format_.bytesPerPixel == 0) return static_cast<size_t>(destStride() * height_ * 3 / 2);
    return static_cast<size_t>(nubra::dsp::rowPitch(nubra::dsp::OutputFormat::Rgb24, destStride())) * height_ * 2;
  }

  // Decodes one "picture": the hooks over every macroblock in raster order, then the picture hook. hooksInOrder
  // tells the hooks so, as the frame driver does where it calls them for every macroblock in order.
  std::vector<uint8_t> run(bool frameMode, std::vector<uint8_t> dest = {}, bool hooksInOrder = false) {
    DecoderCore& c = core();
    if (dest.empty()) dest.assign(destBytes() + 2 * kGuardBytes, kGuard);
    c.yuvOutputFormat = frameMode ? 1 : 0;
    c.outputPicture = dest.data() + kGuardBytes;
    c.outputStride = destStride();
    nubra::recon::advanceLogoFade(instance());
    nubra::recon::selectPostProcessing(instance());
    c.macroblockHooksInOrder = hooksInOrder ? 1 : 0;
    for (int y = 0; y < c.mbHeight; ++y)
      for (int x = 0; x < c.mbWidth; ++x) c.mbPostProcessHook(instance(), x, y);
    c.macroblockHooksInOrder = 0;
    c.picturePostProcessHook(instance(), c.outputPicture, c.outputStride);
    ++c.pictureCounter;
    return dest;
  }

  // The same with the hooks called for the macroblocks of `order` (raster numbers) only, in that order.
  std::vector<uint8_t> runOrder(const std::vector<int>& order, bool hooksInOrder) {
    DecoderCore& c = core();
    std::vector<uint8_t> dest(destBytes() + 2 * kGuardBytes, kGuard);
    c.yuvOutputFormat = 0;
    c.outputPicture = dest.data() + kGuardBytes;
    c.outputStride = destStride();
    nubra::recon::advanceLogoFade(instance());
    nubra::recon::selectPostProcessing(instance());
    c.macroblockHooksInOrder = hooksInOrder ? 1 : 0;
    c.brokenOutputRow = 0;
    for (int n : order) c.mbPostProcessHook(instance(), n % c.mbWidth, n / c.mbWidth);
    nubra::recon::finishMacroblockRows(instance());
    c.picturePostProcessHook(instance(), c.outputPicture, c.outputStride);
    return dest;
  }

  std::vector<uint8_t> referenceBytes() {
    const DecoderCore& c = core();
    const auto& pic = instance().backwardReference;
    // Whole planes, borders included.
    const uint8_t* y = pic.y - 16 * c.lumaStride - 16;
    const uint8_t* u = pic.u - 8 * c.chromaStride - 8;
    const uint8_t* v = pic.v - 8 * c.chromaStride - 8;
    std::vector<uint8_t> bytes(y, y + c.lumaStride * c.lumaHeight);
    bytes.insert(bytes.end(), u, u + c.chromaStride * c.chromaHeight);
    bytes.insert(bytes.end(), v, v + c.chromaStride * c.chromaHeight);
    return bytes;
  }

 private:
  void* handle_ = nullptr;
  int width_, height_;
  FormatCase format_;
};

bool guardIntact(const std::vector<uint8_t>& dest, size_t usedBytes) {
  for (size_t i = 0; i < kGuardBytes; ++i)
    if (dest[i] != kGuard) return false;
  for (size_t i = kGuardBytes + usedBytes; i < dest.size(); ++i)
    if (dest[i] != kGuard) return false;
  return true;
}

size_t usedBytes(const FormatCase& f, int stride, int height) {
  using nubra::dsp::OutputFormat;
  if (f.bytesPerPixel == 0) return static_cast<size_t>(stride * height + 2 * (stride / 2) * (height / 2));
  const OutputFormat like = f.bytesPerPixel == 4   ? OutputFormat::Rgb32
                            : f.bytesPerPixel == 3 ? OutputFormat::Rgb24
                                                   : OutputFormat::Yuy2;
  return static_cast<size_t>(nubra::dsp::rowPitch(like, stride)) * height;
}

TEST(PictureOutput, SliceOutputEqualsFrameOutputForEveryFormatMaskAndSize) {
  const std::array<std::pair<int, int>, 3> sizes{{{64, 48}, {360, 40}, {50, 34}}};
  for (const auto& [w, h] : sizes) {
    for (const FormatCase& f : {kI420, kYv12, kYuy2, kUyvy, kRgb24, kRgb32, kAbgr24}) {
      for (bool topDown : {false, true}) {
        for (uint32_t mask : {0u, 1u, 3u, 4u, 15u}) {
          for (bool decorate : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " mask " +
                         std::to_string(mask) + (topDown ? " top-down" : "") + (decorate ? " logo+noise" : ""));
            std::vector<uint8_t> outputs[2];
            for (bool frame : {false, true}) {
              Harness hx(w, h, f, topDown);
              hx.core().postProcessingMask = mask;
              if (decorate) {
                hx.core().logoEnable = 1;
                hx.core().pictureCounter = 200;  // alpha 150 from the first picture on
                hx.core().logoFade = 149;
                nubra::DecParameterRequest noise{nubra::kParamNoiseFilter};
                nubra::DecParameterValue strength{{3, 0, 0}};
                ASSERT_EQ(nubra::nubra(hx.handle(), nubra::DEC_OPT_PARAMETER, &noise, &strength), 0);
              }
              outputs[frame] = hx.run(frame);
              EXPECT_TRUE(guardIntact(outputs[frame], usedBytes(f, hx.destStride(), h)));
              EXPECT_FALSE(guardIntact(outputs[frame], 0));  // the picture was written
            }
            EXPECT_TRUE(outputs[0] == outputs[1]);
          }
        }
      }
    }
  }
}

// Interlaced pictures are converted once more as a whole after the macroblocks; in slice mode that conversion must
// keep the logo and the noise the macroblocks carried, as frame mode does.
TEST(PictureOutput, InterlacedSliceOutputKeepsLogoAndNoise) {
  for (const auto& [w, h] : std::array<std::pair<int, int>, 2>{{{64, 48}, {176, 144}}}) {
    for (const FormatCase& f : {kYuy2, kUyvy, kRgb24, kRgb32}) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      std::vector<uint8_t> outputs[3];
      for (int run = 0; run < 3; ++run) {
        const bool frame = run == 1, decorate = run < 2;
        Harness hx(w, h, f);
        hx.core().vol.interlaced = 1;
        if (decorate) {
          hx.core().logoEnable = 1;
          hx.core().pictureCounter = 200;
          hx.core().logoFade = 149;
          nubra::DecParameterRequest noise{nubra::kParamNoiseFilter};
          nubra::DecParameterValue strength{{3, 0, 0}};
          ASSERT_EQ(nubra::nubra(hx.handle(), nubra::DEC_OPT_PARAMETER, &noise, &strength), 0);
        }
        outputs[run] = hx.run(frame);
      }
      EXPECT_TRUE(outputs[0] == outputs[1]);   // slice mode as frame mode
      EXPECT_FALSE(outputs[0] == outputs[2]);  // and not the plain picture
    }
  }
}

TEST(PictureOutput, EveryKernelLevelWritesTheSameBytes) {
  for (const FormatCase& f : {kYuy2, kRgb24, kRgb555}) {
    for (uint32_t mask : {0u, 15u}) {
      std::vector<uint8_t> reference;
      for (KernelLevel level : {KernelLevel::Portable, KernelLevel::Mmx}) {
        Harness hx(360, 40, f, false, level);
        hx.core().postProcessingMask = mask;
        hx.core().logoEnable = 1;
        const auto out = hx.run(true);
        if (reference.empty()) {
          reference = out;
        } else {
          EXPECT_TRUE(out == reference) << f.name << " mask " << mask;
        }
      }
    }
  }
}

TEST(PictureOutput, PlanarOutputPutsThePlanesInFormatOrder) {
  for (const FormatCase& f : {kI420, kYv12}) {
    Harness hx(32, 32, f);
    const DecoderCore& c = hx.core();
    const auto out = hx.run(true);
    const uint8_t* d = out.data() + kGuardBytes;
    const int stride = hx.destStride();
    const auto& pic = hx.instance().backwardReference;
    EXPECT_EQ(d[stride * 3 + 5], pic.y[c.lumaStride * 3 + 5]);
    const uint8_t* first = d + stride * 32;
    const uint8_t* second = first + (stride / 2) * 16;
    const bool yv12 = f.compression == kYv12.compression;
    EXPECT_EQ(first[(stride / 2) * 2 + 3], (yv12 ? pic.v : pic.u)[c.chromaStride * 2 + 3]) << f.name;
    EXPECT_EQ(second[(stride / 2) * 2 + 3], (yv12 ? pic.u : pic.v)[c.chromaStride * 2 + 3]) << f.name;
  }
}

TEST(PictureOutput, NothingIsWrittenWithoutAFormatOrWithoutRender) {
  for (bool frame : {false, true}) {
    Harness user(48, 32, kRgb24);
    nubra::DecOutputFormat f{40, 48, 32, 1, 0, nubra::decFourcc("USER")};
    ASSERT_EQ(nubra::nubra(user.handle(), nubra::DEC_OPT_OUTPUT_FORMAT, &f, nullptr), 0);
    const auto out = user.run(frame);
    EXPECT_TRUE(guardIntact(out, 0));

    Harness quiet(48, 32, kRgb24);
    quiet.core().render = 0;
    quiet.core().logoEnable = 1;
    EXPECT_TRUE(guardIntact(quiet.run(frame), 0));
  }
}

TEST(PictureOutput, ReferencePicturesStayIdenticalWithTheLogoOnAndOff) {
  for (uint32_t mask : {0u, 3u, 63u}) {
    for (bool frame : {false, true}) {
      Harness off(720, 480, kYuy2), on(720, 480, kYuy2);
      on.core().logoEnable = 1;
      off.core().postProcessingMask = on.core().postProcessingMask = mask;
      const auto before = on.referenceBytes();
      std::vector<uint8_t> withLogo, without;
      for (int picture = 0; picture < 30; ++picture) {
        withLogo = on.run(frame);
        without = off.run(frame);
      }
      EXPECT_EQ(on.referenceBytes(), before);
      EXPECT_EQ(off.referenceBytes(), before);
      // After 30 pictures alpha is 4: the output differs from the plain one inside the logo only (624, 432; YUY2 is
      // top-down).
      const int stride = on.destStride();
      size_t differing = 0;
      for (size_t i = 0; i < withLogo.size(); ++i) {
        if (withLogo[i] == without[i]) continue;
        ++differing;
        const auto offset = static_cast<long>(i) - kGuardBytes;
        const long row = offset / (2 * stride), column = (offset % (2 * stride)) / 2;
        EXPECT_TRUE(column >= 624 && column < 704 && row >= 432 && row < 464) << "row " << row << " column " << column;
        if (differing > 5) break;
      }
      EXPECT_GT(differing, 0u) << "mask " << mask;
    }
  }
}

// A recording stand-in for the macroblock output, to see when each macroblock leaves.
std::vector<std::pair<int, int>>* recorded;
void recordOutput(DecoderInstance&, const nubra::PicturePlanes&, uint8_t*, int, int mbx, int mby) {
  recorded->emplace_back(mbx, mby);
}

TEST(PictureOutput, DeblockedMacroblocksLeaveOnceNoLaterEdgeChangesThem) {
  for (uint32_t mask : {1u, 3u}) {
    Harness hx(48, 32, kRgb32);
    DecoderCore& c = hx.core();
    c.postProcessingMask = mask;
    c.yuvOutputFormat = 0;
    std::vector<uint8_t> dest(hx.destBytes() + 2 * kGuardBytes);
    c.outputPicture = dest.data() + kGuardBytes;
    c.outputStride = hx.destStride();
    nubra::recon::selectPostProcessing(hx.instance());
    c.macroblockOutput = &recordOutput;
    std::vector<std::pair<int, int>> order;
    recorded = &order;
    std::vector<std::vector<std::pair<int, int>>> afterEach;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        c.mbPostProcessHook(hx.instance(), x, y);
        afterEach.push_back(order);
      }
    c.picturePostProcessHook(hx.instance(), c.outputPicture, c.outputStride);
    using V = std::vector<std::pair<int, int>>;
    if (mask == 1) {
      EXPECT_EQ(afterEach[1], (V{{0, 0}}));
      EXPECT_EQ(afterEach[2], (V{{0, 0}, {1, 0}, {2, 0}}));  // the last of a row leaves with its neighbour
      EXPECT_EQ(order, (V{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    } else {
      EXPECT_EQ(afterEach[2], V{});
      EXPECT_EQ(afterEach[3], (V{{0, 0}}));
      EXPECT_EQ(order, (V{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));  // the bottom row by the picture hook
    }
  }
}

TEST(PictureOutput, NotCodedMacroblocksAreSkippedOnlyWhileTheBufferHoldsThem) {
  Harness hx(32, 32, kRgb32);
  DecoderCore& c = hx.core();
  auto dest = hx.run(false);
  c.sameOutput = 1;
  c.vopCodingType = 1;
  auto mark = [&](std::vector<uint8_t>& d) { std::fill(d.begin() + kGuardBytes, d.end() - kGuardBytes, 0); };
  auto notCodedLeftAlone = [&](std::vector<uint8_t> d) {
    mark(d);
    d = hx.run(false, d);
    return d[kGuardBytes] == 0 && d[kGuardBytes + 16 * 4 * hx.destStride() - 1] == 0;  // mb (0, 1) bottom-up
  };
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) c.mbTypeMap.at(x, y) = -1;
  hx.run(false, dest);  // same format and adjustment as the picture before
  EXPECT_TRUE(notCodedLeftAlone(dest));
  nubra::DecParameterRequest brightness{nubra::kParamBrightness};
  nubra::DecParameterValue value{{10, 0, 0}};
  ASSERT_EQ(nubra::nubra(hx.handle(), nubra::DEC_OPT_PARAMETER, &brightness, &value), 0);
  EXPECT_FALSE(notCodedLeftAlone(dest));  // the adjustment changed: everything is written again
  EXPECT_TRUE(notCodedLeftAlone(dest));
  c.logoEnable = 1;  // with the logo, every macroblock passes through the post-processing picture
  EXPECT_FALSE(notCodedLeftAlone(dest));
  c.logoEnable = 0;
  EXPECT_FALSE(notCodedLeftAlone(dest));  // the logo went away: written once more
  EXPECT_TRUE(notCodedLeftAlone(dest));
  c.vopCodingType = 2;
  hx.run(false, dest);
  c.vopCodingType = 1;
  EXPECT_FALSE(notCodedLeftAlone(dest));  // after a B-VOP the buffer may hold another picture
  c.sameOutput = 0;
  EXPECT_FALSE(notCodedLeftAlone(dest));
}

TEST(PictureOutput, AnOlderReferenceIsOutputAfterTheVop) {
  // The frame driver defers every hook of a reordered picture until after the VOP.
  for (uint32_t mask : {0u, 3u, 48u}) {
    Harness hx(48, 32, kRgb24);
    DecoderCore& c = hx.core();
    c.postProcessingMask = mask;
    const auto direct = hx.run(false);
    std::vector<uint8_t> dest(direct.size(), kGuard);
    c.outputPicture = dest.data() + kGuardBytes;
    nubra::recon::selectPostProcessing(hx.instance());
    c.mbPostProcessHook = nullptr;
    c.picturePostProcessHook = &nubra::recon::postPictureDeferred;
    c.picturePostProcessHook(hx.instance(), c.outputPicture, hx.destStride());
    EXPECT_EQ(dest, direct) << "mask " << mask;
  }
}

TEST(PictureOutput, WholeRowsHoldWhatTheMacroblocksOneByOneWould) {
  // With the hooks called in order, planar output copies each macroblock row at its last macroblock: partial
  // macroblocks at the right and bottom edges, odd sizes and both plane orders and directions must come out as
  // the macroblock copies put them, and nothing beside the picture may be written.
  const std::array<std::pair<int, int>, 5> sizes{{{64, 48}, {360, 40}, {50, 34}, {49, 33}, {18, 6}}};
  for (const auto& [w, h] : sizes) {
    for (const FormatCase& f : {kI420, kYv12}) {
      for (bool topDown : {false, true}) {
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(w) + "x" + std::to_string(h) +
                     (topDown ? " top-down" : ""));
        Harness byMacroblock(w, h, f, topDown), byRow(w, h, f, topDown);
        const auto expected = byMacroblock.run(false);
        const auto rows = byRow.run(false, {}, true);
        EXPECT_TRUE(guardIntact(rows, usedBytes(f, byRow.destStride(), h)));
        EXPECT_TRUE(rows == expected);
      }
    }
  }
}

TEST(PictureOutput, WholeRowsHoldWhatTheMacroblocksOneByOneWouldWhereSomeAreLeftOut) {
  // Packets that leave macroblocks out (skipping ahead within a row, across rows, to a row's start), that stop
  // early, or that move back: the caller's picture holds exactly what the macroblocks one by one give, the
  // macroblocks left out untouched.
  const int w = 5 * 16, h = 4 * 16;  // 20 macroblocks, 5 a row
  auto range = [](int from, int to) {
    std::vector<int> v;
    for (int n = from; n < to; ++n) v.push_back(n);
    return v;
  };
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::vector<int>> orders = {
      join(range(0, 7), range(8, 20)),                       // one left out inside a row
      join(range(0, 4), range(6, 20)),                       // the end of a row and the start of the next
      join(range(0, 5), range(10, 20)),                      // a whole row
      join(range(0, 3), range(10, 20)),                      // to the start of a later row
      join(range(0, 13), range(14, 15)),                     // one out, then an early end inside a row
      range(0, 12),                                          // an early end
      join(join(range(0, 8), range(3, 12)), range(12, 20)),  // back into the row before
      join(range(4, 9), range(9, 20)),                       // the first macroblocks left out
  };
  for (size_t k = 0; k < orders.size(); ++k) {
    SCOPED_TRACE("order " + std::to_string(k));
    Harness byMacroblock(w, h, kI420), byRow(w, h, kI420);
    const auto expected = byMacroblock.runOrder(orders[k], false);
    const auto rows = byRow.runOrder(orders[k], true);
    EXPECT_TRUE(rows == expected);
  }
}

TEST(PictureOutput, HooksInOrderStillLeaveNotCodedMacroblocksTheBufferHolds) {
  Harness hx(48, 32, kI420);
  DecoderCore& c = hx.core();
  auto dest = hx.run(false, {}, true);
  c.sameOutput = 1;
  c.vopCodingType = 1;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) c.mbTypeMap.at(x, y) = x == 1 && y == 1 ? -1 : 0;  // only (1, 1) not coded
  hx.run(false, dest, true);  // same format and adjustment as the picture before
  std::fill(dest.begin() + kGuardBytes, dest.end() - kGuardBytes, 0);
  dest = hx.run(false, dest, true);
  const uint8_t* luma = dest.data() + kGuardBytes;
  EXPECT_EQ(luma[16 * hx.destStride() + 16], 0);  // macroblock (1, 1), not coded: left alone
  EXPECT_EQ(luma[16 * hx.destStride()], hx.instance().backwardReference.y[16 * c.lumaStride]);  // (0, 1) written
}

TEST(PictureOutput, AVopCutShortOutputsEveryMacroblockItDecoded) {
  // In slice mode the hooks copy whole rows; a VOP whose chunk ends inside a row still delivers the macroblocks
  // of that row it decoded, as frame mode does (which writes the whole picture). The VOPs cut: I-VOPs (copied by
  // rows in slice mode), P-VOPs (macroblock by macroblock while the buffer may hold their not-coded ones), B-VOPs
  // shown as they are decoded, with and without video packets.
  struct Case {
    const char* clip;
    size_t chunk;
  };
  for (const Case& k : {Case{"ip_cif", 1}, Case{"ip_cif", 12}, Case{"resync_cif", 12}, Case{"ipb_cif", 2},
                        Case{"bvop_packets_cif", 2}, Case{"bvop_packets_cif", 11}, Case{"xvid_gmc_cif", 2}}) {
    const char* clip = k.clip;
    const size_t cutChunk = k.chunk;
    const auto source = nubra::test::loadClip(clip);
    const int w = source.width, h = source.height;
    const size_t frameBytes = size_t(w) * h + 2 * size_t(w / 2) * (h / 2);
    ASSERT_EQ(w % 16, 0);
    ASSERT_LT(cutChunk, source.chunks.size());
    {
      for (int percent : {13, 40, 77}) {
        std::vector<std::vector<uint8_t>> chunks(source.chunks.begin(), source.chunks.begin() + long(cutChunk) + 1);
        chunks.back().resize(chunks.back().size() * size_t(percent) / 100);
        std::vector<uint8_t> outputs[2];
        int decoded = 0;
        for (int slice = 0; slice < 2; ++slice) {
          void* handle = nullptr;
          ASSERT_EQ(nubra::nubra(&handle, nubra::DEC_OPT_INIT, nullptr, nullptr), 0);
          nubra::DecOutputFormat format{40, w, h, 1, 12, nubra::decFourcc("I420")};
          ASSERT_EQ(nubra::nubra(handle, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr), 0);
          // Frame mode lasts while every call brings another buffer; slice mode starts at the first that does not.
          std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(frameBytes, 0x33), std::vector<uint8_t>(frameBytes)};
          std::vector<uint8_t>* picture = &buffers[0];
          for (const auto& chunk : chunks) {
            if (!slice) picture = &buffers[picture == &buffers[0] ? 1 : 0];
            nubra::DecFrameParams frame{picture->data(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
            nubra::nubra(handle, nubra::DEC_OPT_FRAME_STATS, &frame, nullptr);
          }
          const DecoderCore& c = *static_cast<DecoderInstance*>(handle)->core;
          if (slice) {
            EXPECT_EQ(c.yuvOutputFormat, 0);
            decoded = c.mbNumber;
          }
          outputs[slice] = *picture;
          nubra::nubra(handle, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
        }
        // Every macroblock before the position the loop stopped at.
        const int columns = w / 16;
        for (int n = 0; n < decoded; ++n) {
          const int x = 16 * (n % columns), y = 16 * (n / columns);
          for (int row = 0; row < 16; ++row) {
            const size_t at = size_t(y + row) * w + x;
            ASSERT_TRUE(std::equal(outputs[0].begin() + long(at), outputs[0].begin() + long(at) + 16,
                                   outputs[1].begin() + long(at)))
                << clip << " chunk " << cutChunk << " cut to " << percent << "%, macroblock " << n << " of "
                << decoded;
          }
        }
      }
    }
  }
}

// Hands out blocks filled with a chosen byte, as an allocator's reused memory may be.
struct FillingAllocator {
  static inline uint8_t fill = 0;
  static void* allocate(size_t size) {
    void* block = std::aligned_alloc(64, (size + 63) / 64 * 64);
    if (block) std::memset(block, fill, size);
    return block;
  }
  static void release(void* block) { std::free(block); }
};

TEST(PictureOutput, PostProcessedOutputIgnoresWhatTheAllocatorLeftInItsBlocks) {
  // The post-processing picture is zeroed when the post-processing first uses it, not when it is made: output
  // must not depend on the allocator's leftovers, with the filters on from the first picture or from a later one.
  for (const char* clip : {"oddsize", "interlaced_d1", "ipb_cif"}) {
    const auto source = nubra::test::loadClip(clip);
    ASSERT_FALSE(source.chunks.empty());
    const size_t frameBytes = size_t(source.width) * source.height + 2 * size_t(source.width / 2) * (source.height / 2);
    for (int ppLevel : {30, 100}) {
      for (size_t switchAt : {size_t(0), source.chunks.size() / 2}) {
        std::vector<std::vector<uint8_t>> delivered[2];
        for (int run = 0; run < 2; ++run) {
          FillingAllocator::fill = run == 0 ? 0x00 : 0xA7;
          nubra::DecInitParams params{500, 0, 0, FillingAllocator::allocate, FillingAllocator::release};
          void* handle = nullptr;
          ASSERT_EQ(nubra::nubra(&handle, nubra::DEC_OPT_INIT, &params, nullptr), 0);
          nubra::DecOutputFormat format{40, source.width, source.height, 1, 12, nubra::decFourcc("I420")};
          ASSERT_EQ(nubra::nubra(handle, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr), 0);
          std::vector<uint8_t> picture(frameBytes, 0);
          for (size_t k = 0; k < source.chunks.size(); ++k) {
            if (k == switchAt) {
              nubra::DecParameterRequest request{nubra::kParamPostProcessingLevel};
              nubra::DecParameterValue level{{ppLevel, 0, 0}};
              ASSERT_EQ(nubra::nubra(handle, nubra::DEC_OPT_PARAMETER, &request, &level), 0);
            }
            const auto& chunk = source.chunks[k];
            nubra::DecFrameParams frame{picture.data(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
            nubra::nubra(handle, nubra::DEC_OPT_FRAME, &frame, nullptr);
            delivered[run].push_back(picture);
          }
          nubra::nubra(handle, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
        }
        EXPECT_TRUE(delivered[0] == delivered[1]) << clip << " level " << ppLevel << " from chunk " << switchAt;
      }
    }
  }
}

TEST(PictureOutput, ConvertOptionUsesTheSelectedFormat) {
  // A caller's I420 picture of 34 × 18 into RGB32 (bottom-up) and into YV12.
  constexpr int w = 34, h = 18;
  std::vector<uint8_t> source(w * h + 2 * (w / 2) * (h / 2));
  std::mt19937 rng(2);
  for (auto& s : source) s = static_cast<uint8_t>(rng());
  const uint8_t* y = source.data();
  const uint8_t* u = y + w * h;
  const uint8_t* v = u + (w / 2) * (h / 2);
  {
    Harness hx(w, h, kRgb32);
    std::vector<uint8_t> dest(4 * w * h + kGuardBytes, kGuard);
    nubra::DecConvertParams params{};
    params.enable = 1;
    params.source = source.data();
    params.destination = dest.data();
    ASSERT_EQ(nubra::nubra(hx.handle(), nubra::DEC_OPT_CONVERT, &params, nullptr), 0);
    std::vector<uint8_t> expected(4 * w * h + kGuardBytes, kGuard);
    nubra::dsp::decoderKernels(KernelLevel::Portable)
        .colour.of(nubra::dsp::OutputFormat::Rgb32)
        .portable(y, w, u, v, w / 2, expected.data(), w, -h, w, nubra::dsp::ColorAdjust{});
    EXPECT_EQ(dest, expected);
  }
  {
    Harness hx(w, h, kYv12);
    std::vector<uint8_t> dest(source.size() + kGuardBytes, kGuard);
    nubra::DecConvertParams params{};
    params.enable = 1;
    params.source = source.data();
    params.destination = dest.data();
    ASSERT_EQ(nubra::nubra(hx.handle(), nubra::DEC_OPT_CONVERT, &params, nullptr), 0);
    EXPECT_TRUE(std::equal(y, y + w * h, dest.begin()));
    EXPECT_TRUE(std::equal(v, v + (w / 2) * (h / 2), dest.begin() + w * h));  // V first
    EXPECT_TRUE(std::equal(u, u + (w / 2) * (h / 2), dest.begin() + w * h + (w / 2) * (h / 2)));
    EXPECT_EQ(dest[source.size()], kGuard);
  }
}

}  // namespace
