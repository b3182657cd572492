// Decodes corpus clips and compares every decoded I-, P-, B- and S-picture with the reference frames that an
// independent decoder made from the same stream (tests/data/video/NAME.yuv.xz, I420 in display order): 50 dB or
// better on every frame. Every kernel level gives the same pictures.
#include "decoder/dsp/kernel_table.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/fixture_clips.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace nubra {
namespace {

std::vector<uint8_t> readXz(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> out;
  lzma_stream stream = LZMA_STREAM_INIT;
  if (packed.empty() || lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) return out;
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  std::vector<uint8_t> buffer(1 << 20);
  lzma_ret result = LZMA_OK;
  while (result == LZMA_OK) {
    stream.next_out = buffer.data();
    stream.avail_out = buffer.size();
    result = lzma_code(&stream, LZMA_FINISH);
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
  }
  lzma_end(&stream);
  if (result != LZMA_STREAM_END) out.clear();
  return out;
}

// One decoded picture, cut to the visible W x H as I420.
struct Picture {
  int64_t index;
  std::vector<uint8_t> i420;
};

struct Capture {
  const DecoderCore* core = nullptr;
  int decodedCount = 0;
  std::vector<Picture> pictures;
  static void onEvent(void* context, const FrameEvent& event) {
    auto* self = static_cast<Capture*>(context);
    if (event.kind != FrameEvent::VopDecoded) return;
    const DecoderCore& c = *self->core;
    const int w = c.width, h = c.height;
    Picture p;
    p.index =
        c.shortVideoHeader ? self->decodedCount : event.seconds * c.vol.timeIncrementResolution + event.timeIncrement;
    ++self->decodedCount;
    for (int y = 0; y < h; ++y)
      p.i420.insert(p.i420.end(), event.luma + y * c.lumaStride, event.luma + y * c.lumaStride + w);
    for (const uint8_t* plane : {event.u, event.v})
      for (int y = 0; y < h / 2; ++y)
        p.i420.insert(p.i420.end(), plane + y * c.chromaStride, plane + y * c.chromaStride + w / 2);
    self->pictures.push_back(std::move(p));
  }
};

std::vector<Picture> decodeClip(const std::string& clip, dsp::KernelLevel level) {
  dsp::forceKernelLevel(level);
  const auto source = test::loadClip(clip);
  test::DecoderSession session;
  dsp::clearForcedKernelLevel();
  Capture capture;
  capture.core = &session.core();
  session.instance().trace = Capture::onEvent;
  session.instance().traceContext = &capture;
  uint8_t output[16];
  for (const auto& chunk : source.chunks) EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, chunk, 1, output), 0);
  return capture.pictures;
}

double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

class NubraCompare : public ::testing::TestWithParam<const char*> {};

TEST_P(NubraCompare, MatchesTheReference) {
  const std::string clip = GetParam();
  const auto source = test::loadClip(clip);
  const std::vector<uint8_t> reference = readXz(std::string(PEMU_TEST_DATA_DIR) + "/video/" + clip + ".yuv.xz");
  ASSERT_FALSE(reference.empty());
  const auto pictures = decodeClip(clip, dsp::KernelLevel::Portable);
  ASSERT_FALSE(pictures.empty());
  // Every reference frame is decoded once.
  std::map<int64_t, int> decodedAt;
  for (const Picture& p : pictures) ++decodedAt[p.index];
  EXPECT_EQ(decodedAt.size() * pictures[0].i420.size(), reference.size()) << clip;
  for (const Picture& p : pictures) {
    const size_t frameSize = p.i420.size();
    ASSERT_LE(size_t(p.index + 1) * frameSize, reference.size()) << "frame " << p.index;
    const double db = psnr(p.i420.data(), reference.data() + size_t(p.index) * frameSize, frameSize);
    EXPECT_GE(db, 50.0) << clip << " frame " << p.index;
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, NubraCompare,
                         ::testing::Values("intra_qcif", "ip_cif", "mv4_aic_cif", "mpegquant_cif", "altscan_cif",
                                           "oddsize", "shorthdr_qcif", "xvid_gmc_cif", "datapart_cif", "resync_cif",
                                           "ipb_cif", "qpel_cif", "xvid_qpel_b_cif", "interlaced_d1",
                                           "bvop_packets_cif", "il_bvop_cif"));

// The vector members reproduce the portable ones: every level decodes the same pictures.
TEST(NubraCompareLevels, EveryLevelGivesTheSamePictures) {
  for (const char* clip : {"ip_cif", "shorthdr_qcif", "altscan_cif", "xvid_gmc_cif", "mv4_aic_cif", "interlaced_d1",
                           "bvop_packets_cif", "il_bvop_cif"}) {
    const auto portable = decodeClip(clip, dsp::KernelLevel::Portable);
    for (dsp::KernelLevel level : {dsp::KernelLevel::Mmx, dsp::KernelLevel::IntegerSse}) {
      const auto other = decodeClip(clip, level);
      ASSERT_EQ(other.size(), portable.size());
      for (size_t i = 0; i < other.size(); ++i) EXPECT_TRUE(other[i].i420 == portable[i].i420) << clip << " " << i;
    }
  }
}

}  // namespace
}  // namespace nubra
