// Short-header pictures whose macroblock data is damaged: the GOB ends, its remaining macroblocks keep the
// reference, and decoding resumes at the next GOB start code. Nothing hangs (the suite's timeout would show it).
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/stream_builder.h"

#include <gtest/gtest.h>

namespace nubra {
namespace {

using test::BitWriter;

std::vector<uint8_t> shortHeaderPicture(int type, void (*body)(BitWriter&)) {
  BitWriter w;
  test::ShortHeaderSpec spec;
  spec.pictureCodingType = type;
  spec.quant = 4;
  spec.alignAfter = false;  // the macroblock data follows the header directly
  test::writeShortHeader(w, spec);
  body(w);
  w.alignZero();
  return w.data();
}

TEST(NubraShortHeader, InvalidMcbpcEndsTheGobAndDecodingResumes) {
  test::DecoderSession session;
  // An I picture first, so that a reference exists.
  const auto intra = shortHeaderPicture(0, [](BitWriter& w) { w.put(0, 9); });  // invalid I MCBPC at once
  EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, intra), 0);
  EXPECT_EQ(session.core().pictureCounter, 1);
  EXPECT_EQ(session.core().mbNumber, 99);

  // A P picture: GOB 0 breaks at its first macroblock; GOB 1 has a header and eleven skipped macroblocks.
  const auto predicted = shortHeaderPicture(1, [](BitWriter& w) {
    w.putBit(0);     // COD: coded
    w.put(0, 9);     // no P MCBPC starts with nine zeros
    w.put(0x55, 8);  // damaged data up to the GOB start code
    w.alignZero();
    w.put(1, 17);                              // GOB start code
    w.put(1, 5);                               // gob_number
    w.put(0, 2);                               // gob_frame_id
    w.put(9, 5);                               // quant_scale
    for (int i = 0; i < 11; ++i) w.putBit(1);  // skipped macroblocks
  });
  EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, predicted), 0);
  const DecoderCore& c = session.core();
  EXPECT_EQ(c.pictureCounter, 2);
  EXPECT_EQ(c.mbNumber, 99);
  EXPECT_EQ(c.gobQuantiser, 9);
  EXPECT_EQ(c.mbTypeMap.at(0, 1), -1);  // a skipped macroblock of GOB 1
  EXPECT_EQ(c.mbTypeMap.at(0, 0), -1);  // kept from the reference after the damage
}

}  // namespace
}  // namespace nubra
