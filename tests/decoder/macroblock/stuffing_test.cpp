// MCBPC stuffing between macroblocks changes nothing: the I-VOP decodes to the same picture with and without it.
#include "decoder/bitstream/stream_headers.h"
#include "decoder/bitstream/vop_header.h"
#include "tests/decoder/support/bit_writer.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/fixture_clips.h"

#include <gtest/gtest.h>

#include <memory>

namespace nubra {
namespace {

// The chunk with `bits` inserted at bit position `at`.
std::vector<uint8_t> insertBits(const std::vector<uint8_t>& chunk, int64_t at, uint32_t bits, int count) {
  test::BitWriter w;
  for (int64_t i = 0; i < int64_t(chunk.size()) * 8; ++i) {
    if (i == at) w.put(bits, count);
    w.putBit((chunk[size_t(i / 8)] >> (7 - i % 8)) & 1);
  }
  w.alignZero();
  return w.data();
}

std::vector<uint8_t> decodedLuma(const std::vector<uint8_t>& chunk) {
  test::DecoderSession session;
  EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, chunk), 0);
  const DecoderCore& c = session.core();
  // After the VOP the picture is the forward reference.
  const uint8_t* y = session.instance().forwardReference.y;
  std::vector<uint8_t> luma;
  for (int row = 0; row < c.height; ++row)
    luma.insert(luma.end(), y + row * c.lumaStride, y + row * c.lumaStride + c.width);
  return luma;
}

TEST(NubraMacroblock, IntraStuffingDecodesTheSame) {
  const auto source = test::loadClip("intra_qcif");
  const auto& chunk = source.chunks[0];
  // Where the first macroblock starts: after the stream headers and the VOP header.
  auto core = std::make_unique<DecoderCore>();
  DecoderCore& c = *core;
  bitstream::BitReader r{};
  bitstream::initBitReader(r, chunk.data(), uint32_t(chunk.size()));
  bitstream::parseVisualObjectSequence(r, c, false);
  if (bitstream::parseVisualObject(r, c)) bitstream::byteAlign(r);
  bitstream::parseUserDataBlocks(r, c, false);
  ASSERT_EQ(bitstream::parseVolHeader(r, c, false), 0);
  ASSERT_EQ(bitstream::parseVopHeader(r, c), 0);
  const int64_t firstMacroblock = bitstream::bitsConsumed(r);
  const auto plain = decodedLuma(chunk);
  // Eight stuffing codes (72 bits) keep the byte alignment of the resync markers and start codes behind them.
  std::vector<uint8_t> stuffedChunk = chunk;
  for (int k = 0; k < 8; ++k) stuffedChunk = insertBits(stuffedChunk, firstMacroblock, 0x001, 9);
  stuffedChunk.resize(chunk.size() + 9);
  const auto stuffed = decodedLuma(stuffedChunk);
  EXPECT_TRUE(stuffed == plain);
}

}  // namespace
}  // namespace nubra
