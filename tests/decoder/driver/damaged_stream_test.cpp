// Damaged input on every road: chunks of the corpus cut short, with flipped bits, or replaced by noise, decoded
// with every option in both modes. Nothing may crash, hang or read outside a chunk (the suite runs under ASan
// and UBSan); every call answers with one of the entry's results.
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/fixture_clips.h"

#include <gtest/gtest.h>

#include <random>

namespace nubra {
namespace {

TEST(NubraFrameDriver, DamagedChunksAreRefusedOrDecoded) {
  std::mt19937 random(2024);
  for (const char* clip :
       {"ipb_cif", "xvid_qpel_b_cif", "xvid_gmc_cif", "shorthdr_qcif", "interlaced_d1", "datapart_cif", "c311_qvga"}) {
    SCOPED_TRACE(clip);
    const auto source = test::loadClip(clip);
    for (int mode : {0, 1}) {
      test::DecoderSession session(std::string(clip) == "c311_qvga" ? 311 : 500, mode);
      uint8_t output[16];
      for (size_t i = 0; i < source.chunks.size() && i < 12; ++i) {
        std::vector<uint8_t> chunk = source.chunks[i];
        switch (random() % 4) {
          case 0:
            chunk.resize(chunk.empty() ? 0 : random() % chunk.size());
            break;
          case 1:
            for (int k = 0; k < 20 && !chunk.empty(); ++k)
              chunk[random() % chunk.size()] ^= uint8_t(1u << (random() % 8));
            break;
          case 2:
            for (auto& b : chunk) b = uint8_t(random());
            break;
          default:
            break;
        }
        if (chunk.empty()) continue;
        for (int option : {DEC_OPT_FRAME, DEC_OPT_FRAME_INFO, DEC_OPT_FRAME_STATS}) {
          const int result = session.call(option, chunk, 1, output);
          EXPECT_GE(result, 0);
          EXPECT_LE(result, 4);
        }
      }
    }
  }
}

// Tiny chunks of every byte value: the reader yields zeros past their end.
TEST(NubraFrameDriver, TinyChunks) {
  test::DecoderSession session;
  for (int length = 1; length <= 7; ++length) {
    for (int value : {0x00, 0x01, 0x7F, 0xB6, 0xFF}) {
      std::vector<uint8_t> chunk;
      chunk.assign(size_t(length), static_cast<uint8_t>(value));
      if (length >= 4) chunk[2] = 1;
      const int result = session.call(DEC_OPT_FRAME_STATS, chunk);
      EXPECT_GE(result, 0);
      EXPECT_LE(result, 4);
    }
  }
}

}  // namespace
}  // namespace nubra
