// The debug switches that turn reference use off, seen in the pictures a caller receives: with P reference use
// off every predicted macroblock of a P- or S-VOP is mid-grey before its residual (not-coded, inter, global
// motion and field-predicted ones alike); with B reference use off the B pictures change while the references do
// not, and field-predicted B macroblocks are filled without writing beyond the prediction buffers.
#include "decoder/recon/frame_driver.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/fixture_clips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace nubra {
namespace {

using test::DecoderSession;

// A caller with an I420 picture of the clip's size, its debug switches set before the first chunk.
struct SwitchedPlayer {
  tools::VideoSource source;
  DecoderSession session;
  std::vector<uint8_t> picture;
  DecFrameStats stats{};

  SwitchedPlayer(const std::string& clip, std::initializer_list<std::pair<int, int>> settings)
      : source(test::loadClip(clip)), picture(size_t(source.width) * source.height * 3 / 2) {
    DecOutputFormat format{40, source.width, source.height, 1, 12, decFourcc("I420")};
    EXPECT_EQ(nubra(session.handle(), DEC_OPT_OUTPUT_FORMAT, &format, nullptr), 0);
    for (const auto& [code, value] : settings) {
      EXPECT_EQ(nubra(session.handle(), DEC_OPT_SETTINGS, reinterpret_cast<void*>(intptr_t(code)),
                      reinterpret_cast<void*>(intptr_t(value))),
                0);
    }
  }
  int decode(const std::vector<uint8_t>& chunk) {
    DecFrameParams frame{picture.data(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
    return nubra(session.handle(), DEC_OPT_FRAME_STATS, &frame, &stats);
  }
  // Whether every sample of macroblock (x, y) of the caller's picture, in all three planes, is `value`.
  bool macroblockIs(int x, int y, uint8_t value) const {
    const int w = source.width, h = source.height;
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 16; ++col)
        if (picture[size_t(16 * y + row) * w + 16 * x + col] != value) return false;
    for (const size_t plane : {size_t(w) * h, size_t(w) * h + size_t(w / 2) * (h / 2)})
      for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
          if (picture[plane + size_t(8 * y + row) * (w / 2) + 8 * x + col] != value) return false;
    return true;
  }
};

TEST(NubraReferenceUse, PReferenceUseOffMakesEveryPredictedMacroblockGrey) {
  // P-VOPs with not-coded and inter macroblocks; S-VOPs with global motion; field-predicted P macroblocks.
  for (const char* clip : {"ip_cif", "xvid_gmc_cif", "interlaced_d1"}) {
    SCOPED_TRACE(clip);
    SwitchedPlayer player(clip, {{kSetReferenceEnabledP, 0}, {kSetResidualEnabled, 0}});
    int predicted = 0;
    for (const auto& chunk : player.source.chunks) {
      ASSERT_EQ(player.decode(chunk), 0);
      if (player.stats.vopCodingType == 0 || player.stats.vopCoded == 0) continue;
      // Without B-VOPs every call delivers the picture it decoded.
      for (int y = 0; y < player.source.height / 16; ++y) {
        for (int x = 0; x < player.source.width / 16; ++x) {
          const int32_t type = player.stats.macroblockMap[y * player.stats.macroblockMapStride + x];
          // Intra: nothing is predicted. -2: the row before a video packet, whose kinds the packet start replaced.
          if (type == 3 || type == 4 || type == -2) continue;
          ++predicted;
          ASSERT_TRUE(player.macroblockIs(x, y, 128)) << "macroblock " << x << "," << y << " type " << type;
        }
      }
    }
    EXPECT_GT(predicted, 0);
  }
}

// What every call of a play delivers, and the coding type of the last VOP the call decoded.
struct Play {
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<int32_t> types;
  bool heldAtTheEnd = false;
};

Play play(const std::string& clip, std::initializer_list<std::pair<int, int>> settings) {
  SwitchedPlayer player(clip, settings);
  Play out;
  for (const auto& chunk : player.source.chunks) {
    EXPECT_EQ(player.decode(chunk), 0);
    out.pictures.push_back(player.picture);
    out.types.push_back(player.stats.vopCodingType);
  }
  out.heldAtTheEnd = recon::holdsPictureBack(player.session.instance());
  EXPECT_EQ(player.decode({0x7F}), 0);
  out.pictures.push_back(player.picture);
  out.types.push_back(-1);
  return out;
}

TEST(NubraReferenceUse, BReferenceUseOffWithFieldPredictionChangesOnlyTheBPictures) {
  // Interlaced B-VOPs: interpolated and direct macroblocks over field-predicted ones.
  const Play plain = play("il_bvop_cif", {});
  const Play grey = play("il_bvop_cif", {{kSetReferenceEnabledB, 0}});
  ASSERT_EQ(grey.types, plain.types);
  EXPECT_TRUE(grey.heldAtTheEnd);
  int bPictures = 0;
  for (size_t i = 0; i < plain.pictures.size(); ++i) {
    if (plain.types[i] == 2) {
      ++bPictures;
      EXPECT_FALSE(grey.pictures[i] == plain.pictures[i]) << "call " << i;
    } else {
      EXPECT_TRUE(grey.pictures[i] == plain.pictures[i]) << "call " << i;  // the references (shown late) alike
    }
  }
  EXPECT_GT(bPictures, 0);
}

}  // namespace
}  // namespace nubra
