// VOP header, time base, short video header and video packet header.
#include "decoder/bitstream/vop_header.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/stream_builder.h"

#include <gtest/gtest.h>

namespace nubra {
namespace {

using test::BitWriter;
using test::DecoderSession;
using test::VolSpec;
using test::VopSpec;

// Parses one VOP header written by the builder into the session's core.
int parseVop(DecoderSession& session, const VopSpec& vop) {
  BitWriter w;
  test::writeVop(w, vop);
  // The reader is given a pointer and a length, so this vector has to outlive the parse.
  const auto bytes = w.data();
  bitstream::BitReader r{};
  bitstream::initBitReader(r, bytes.data(), uint32_t(bytes.size()));
  // No VOL is parsed here. Callers must first put the VOL fields that the VOP header depends on
  // into the core, above all the time resolution.
  return bitstream::parseVopHeader(r, session.core());
}

// The resolution sets the width of the time increment, so it has to agree with the one in the
// session's VOL. The default of 30 suits NubraTimeBase; the NubraVopHeader tests pass their own.
VopSpec vopOf(int type, int increment, int resolution = 30) {
  VopSpec v;
  v.codingType = type;
  v.timeIncrement = increment;
  v.timeResolution = resolution;
  return v;
}

// Sets the resolution directly in the core, so times in these tests are ticks of 1/30 second.
// GoogleTest builds a new fixture for each test, so no reference times carry over.
class NubraTimeBase : public ::testing::Test {
 protected:
  void SetUp() override { session_.core().vol.timeIncrementResolution = 30; }
  DecoderSession session_;
};

TEST_F(NubraTimeBase, IpbDistances) {
  ASSERT_EQ(parseVop(session_, vopOf(0, 0)), 0);
  ASSERT_EQ(parseVop(session_, vopOf(1, 3)), 0);
  ASSERT_EQ(parseVop(session_, vopOf(2, 1)), 0);
  EXPECT_EQ(session_.core().trd, 3);
  EXPECT_EQ(session_.core().trb, 1);
  EXPECT_EQ(session_.core().vopCodingType, 2);
  EXPECT_EQ(session_.core().previousReferenceType, 1);
}

TEST_F(NubraTimeBase, NotCodedReferenceKeepsTheOlderTime) {
  ASSERT_EQ(parseVop(session_, vopOf(1, 3)), 0);
  // If this VOP at 6 counted as a reference, the last one would see an older time of 6 and a TRD
  // of 3. Skipping it gives 3 and 9 - 3 = 6.
  VopSpec notCoded = vopOf(1, 6);
  notCoded.coded = 0;
  ASSERT_EQ(parseVop(session_, notCoded), 0);
  EXPECT_EQ(session_.core().vopCoded, 0);
  ASSERT_EQ(parseVop(session_, vopOf(1, 9)), 0);
  EXPECT_EQ(session_.core().olderReferenceTime, 3);
  EXPECT_EQ(session_.core().trd, 6);
}

TEST_F(NubraTimeBase, ModuloTimeBaseCountsSeconds) {
  VopSpec i = vopOf(0, 10);
  // Two whole seconds plus 10 ticks make 2 * 30 + 10 = 70. The P-VOP adds one second to the
  // running count: 3 * 30 + 5 = 95, which is 25 after the I-VOP.
  i.moduloTimeBase = 2;
  ASSERT_EQ(parseVop(session_, i), 0);
  EXPECT_EQ(session_.core().secondsCount, 2);
  EXPECT_EQ(session_.core().newerReferenceTime, 70);
  VopSpec p = vopOf(1, 5);
  p.moduloTimeBase = 1;
  ASSERT_EQ(parseVop(session_, p), 0);
  EXPECT_EQ(session_.core().newerReferenceTime, 95);
  EXPECT_EQ(session_.core().trd, 25);
  // A B-VOP counts from the seconds base of the last reference and leaves the count alone.
  VopSpec b = vopOf(2, 20);
  ASSERT_EQ(parseVop(session_, b), 0);
  // The base is the 2 seconds the I-VOP left, not the 3 reached by the P-VOP: 80 - 70 = 10, which
  // places the B-VOP between the references at 70 and 95.
  EXPECT_EQ(session_.core().trb, 2 * 30 + 20 - 70);
  EXPECT_EQ(session_.core().secondsCount, 3);
}

// Interlaced B-VOPs: the field unit is the first positive TRB; a TRB of 0 leaves the unit unknown (1 stands in)
// and divides by nothing.
TEST_F(NubraTimeBase, FieldDistances) {
  // The field flags are in the VOP header only for an interlaced VOL, so this must agree with the
  // interlaced setting of the specs below.
  session_.core().vol.interlaced = 1;
  VopSpec i = vopOf(0, 0);
  i.interlaced = true;
  VopSpec p = vopOf(1, 6);
  p.interlaced = true;
  VopSpec b0 = vopOf(2, 0);
  b0.interlaced = true;
  ASSERT_EQ(parseVop(session_, i), 0);
  ASSERT_EQ(parseVop(session_, p), 0);
  ASSERT_EQ(parseVop(session_, b0), 0);
  EXPECT_EQ(session_.core().trb, 0);
  EXPECT_EQ(session_.core().fieldTimeUnit, -1);
  // With 1 standing in for the unit, the distance is 2 * (6 - 0) = 12.
  EXPECT_EQ(session_.core().trdField, 12);
  VopSpec b2 = vopOf(2, 2);
  b2.interlaced = true;
  ASSERT_EQ(parseVop(session_, b2), 0);
  EXPECT_EQ(session_.core().fieldTimeUnit, 2);
  // The unit is now 2, and adding half of it rounds the division to nearest. In integers TRB
  // becomes 2 * (1 - 0) = 2, and TRD below becomes 2 * (3 - 0) = 6.
  EXPECT_EQ(session_.core().trbField, 2 * ((2 + 1) / 2 - (0 + 1) / 2));
  EXPECT_EQ(session_.core().trdField, 2 * ((6 + 1) / 2 - (0 + 1) / 2));
}

// The time-resolution guesses run 2^15 down to 2^0, then the default comes back and guessing ends.
TEST_F(NubraTimeBase, ResolutionGuessSequence) {
  DecoderCore& c = session_.core();
  c.timeResolutionGuess = 16;
  c.vol.timeIncrementResolution = 15;
  EXPECT_EQ(bitstream::retryTimeResolution(128, c), 0);  // too little left to try again
  EXPECT_EQ(bitstream::retryTimeResolution(-128, c), 0);
  // The two refused calls above used up no guess, since the first accepted one still yields 2^15.
  // Sixteen calls then lead from 32768 down to 1.
  for (int expected = 15; expected >= 0; --expected) {
    ASSERT_EQ(bitstream::retryTimeResolution(129, c), 1);
    EXPECT_EQ(c.vol.timeIncrementResolution, 1 << expected);
  }
  // The loop left the resolution at 1, so the 15 checked next shows that this call restored it.
  // The call with 4000 is well above the limit of 128 and still gets 0, because no guesses are
  // left.
  EXPECT_EQ(bitstream::retryTimeResolution(-4000, c), 0);
  EXPECT_EQ(c.vol.timeIncrementResolution, 15);
  EXPECT_EQ(bitstream::retryTimeResolution(4000, c), 0);
  EXPECT_EQ(c.vol.timeIncrementResolution, 15);
}

class NubraVopHeader : public ::testing::Test {
 protected:
  DecoderSession session_;
};

TEST_F(NubraVopHeader, FieldsQuantiserAndMarkerLength) {
  struct Case {
    int type, quant, fcodeForward, fcodeBackward;
    int result, quantiser, markerLength;
  };
  // The marker length is 16 plus the f_code: 16 + 2 = 18 for the second row. B-VOPs take the
  // larger f_code, 16 + 3 = 19, and the minimum lifts 16 + 1 to 18.
  const Case cases[] = {
      {0, 4, 1, 1, 0, 4, 17}, {1, 31, 2, 1, 0, 31, 18},
      {2, 8, 1, 3, 0, 8, 19},  // B-VOPs: the larger f_code of both directions, and never below 18 bits
      {2, 8, 1, 1, 0, 8, 18}, {2, 8, 4, 2, 0, 8, 20},
      {1, 0, 1, 1, 0, 1, 17},  // quantiser 0 is taken as 1
      {1, 8, 0, 1, 2, 8, 0},   // f_code 0 is refused
      {2, 8, 1, 0, 0, 8, 18},  // a backward f_code of 0 is not checked
  };
  for (const Case& c : cases) {
    VopSpec v = vopOf(c.type, 1, 25);
    v.quant = c.quant;
    v.fcodeForward = c.fcodeForward;
    v.fcodeBackward = c.fcodeBackward;
    session_.core().vol.timeIncrementResolution = 25;
    EXPECT_EQ(parseVop(session_, v), c.result) << c.type << " " << c.quant;
    // Checked for the refused row too: the row before left 1, so the expected 8 shows that the
    // quantiser is stored even when the f_code is rejected.
    EXPECT_EQ(session_.core().quantiser, c.quantiser);
    if (c.result == 0) {
      EXPECT_EQ(session_.core().resyncMarkerLength, c.markerLength);
    }
  }
}

TEST_F(NubraVopHeader, RoundingInterlacedFieldsAndDcThreshold) {
  DecoderCore& c = session_.core();
  c.vol.timeIncrementResolution = 25;
  c.vol.interlaced = 1;
  VopSpec p = vopOf(1, 1, 25);
  p.roundingType = 1;
  p.interlaced = true;
  p.topFieldFirst = 1;
  p.alternateVerticalScan = 1;
  // Threshold 5 puts the limit at 11 + 2 * 5 = 21, so the quantiser of 21 below sits exactly on
  // the boundary.
  p.intraDcVlcThr = 5;
  p.quant = 21;
  ASSERT_EQ(parseVop(session_, p), 0);
  EXPECT_EQ(c.vopRoundingType, 1);
  EXPECT_EQ(c.topFieldFirst, 1);
  EXPECT_EQ(c.alternateVerticalScan, 1);
  EXPECT_EQ(c.intraDcVlcThr, 5);
  EXPECT_EQ(c.useIntraDcVlc, 0);  // 21 is not below 21
  EXPECT_EQ(session_.fields().topFieldFirst, 1);
}

TEST_F(NubraVopHeader, NoStartCodeWithinReach) {
  // Bytes of all ones hold no zero bits, so no start code prefix can occur anywhere in them.
  std::vector<uint8_t> bytes(200, 0xFF);
  bitstream::BitReader r{};
  bitstream::initBitReader(r, bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(bitstream::parseVopHeader(r, session_.core()), -1);
  // Found behind a few stuffing steps.
  BitWriter w;
  w.put(0x7F7F7F, 24);
  // The test sets no resolution, so the 15 here has to give the same increment width as the value
  // a fresh session starts with.
  test::writeVop(w, vopOf(0, 3, 15));
  const auto found = w.data();
  bitstream::initBitReader(r, found.data(), uint32_t(found.size()));
  EXPECT_EQ(bitstream::parseVopHeader(r, session_.core()), 0);
  EXPECT_EQ(session_.core().vopTimeIncrement, 3);
}

TEST(NubraVopHeaderRule, IntraDcVlcTable) {
  // Table 6-21: threshold 0 always the DC VLC, 7 never, 1..6 below 11 + 2 * threshold.
  for (int q = 1; q <= 31; ++q) {
    EXPECT_EQ(bitstream::useIntraDcVlcRule(q, 0), 1);
    EXPECT_EQ(bitstream::useIntraDcVlcRule(q, 7), 0);
    for (int t = 1; t <= 6; ++t) EXPECT_EQ(bitstream::useIntraDcVlcRule(q, t), q < 11 + 2 * t ? 1 : 0) << q << t;
  }
  EXPECT_EQ(bitstream::useIntraDcVlcRule(12, 1), 1);
  EXPECT_EQ(bitstream::useIntraDcVlcRule(13, 1), 0);
}

// Video packet headers: position, quantiser, and the header extension checked against the VOP.
TEST_F(NubraVopHeader, VideoPacketHeader) {
  // No VOP is parsed first, so the state a packet header relies on is filled in by hand. The
  // f_code and coding type set here are what the header extension is compared with.
  DecoderCore& c = session_.core();
  c.vol.resyncMarkerDisable = 0;
  c.vol.timeIncrementResolution = 25;
  c.mbNumberBits = 7;  // 99 macroblocks
  c.vopCodingType = 1;
  c.vopFcodeForward = 1;
  c.resyncMarkerLength = 17;
  c.intraDcVlcThr = 0;
  c.quantiser = 4;
  // The widths written here are fixed and must follow the state above: a 17-bit marker, 7 bits for
  // the macroblock number, and 5 for the time increment because the resolution is 25. An I-VOP's
  // extension has no f_code.
  auto packet = [&](bool hec, int type, int threshold, int fcode) {
    BitWriter w;
    w.put(0, 16);
    w.put(1, 1);
    w.put(42, 7);
    w.put(12, 5);
    w.putBit(hec);
    if (hec) {
      w.putBit(0);
      w.putMarker();
      w.put(7, 5);
      w.putMarker();
      w.put(uint32_t(type), 2);
      w.put(uint32_t(threshold), 3);
      if (type != 0) w.put(uint32_t(fcode), 3);
    }
    w.stuffing();
    return w.data();
  };
  auto parse = [&](const std::vector<uint8_t>& body) {
    // The packet follows stuffing: put the reader one bit before a byte boundary holding '0'.
    std::vector<uint8_t> bytes = {0x7F};
    bytes.insert(bytes.end(), body.begin(), body.end());
    bitstream::BitReader r{};
    bitstream::initBitReader(r, bytes.data(), uint32_t(bytes.size()));
    return bitstream::parseVideoPacketHeader(r, c);
  };
  EXPECT_EQ(parse(packet(false, 1, 0, 1)), 0);
  EXPECT_EQ(c.packetFirstMacroblock, 42);
  EXPECT_EQ(c.quantiser, 12);
  EXPECT_EQ(c.vopTimeIncrement, 0);
  // The extension's threshold replaces the stored 0 and is not compared with it; only the coding
  // type and f_code cause the refusals below.
  EXPECT_EQ(parse(packet(true, 1, 7, 1)), 0);
  EXPECT_EQ(c.intraDcVlcThr, 7);
  EXPECT_EQ(c.useIntraDcVlc, 0);
  EXPECT_EQ(c.vopTimeIncrement, 7);
  EXPECT_EQ(parse(packet(true, 0, 0, 1)), DEC_BAD_FORMAT);  // another coding type
  EXPECT_EQ(parse(packet(true, 1, 0, 2)), DEC_BAD_FORMAT);  // another f_code
}

struct ShortHeaderCase {
  int sourceFormat;
  int result;
  int width, height, mbsPerGob, gobs;
};

TEST(NubraShortHeader, SourceFormats) {
  // The two largest formats put several macroblock rows into a GOB: 704 wide is 44 macroblocks,
  // times 2 rows is 88, and 1408 wide is 88, times 4 rows is 352. Refused formats have zeros that
  // are never compared.
  const ShortHeaderCase cases[] = {
      {0, 2, 0, 0, 0, 0},       {1, 0, 128, 96, 8, 6},       {2, 0, 176, 144, 11, 9}, {3, 0, 352, 288, 22, 18},
      {4, 0, 704, 576, 88, 18}, {5, 0, 1408, 1152, 352, 18}, {6, 2, 0, 0, 0, 0},      {7, 2, 0, 0, 0, 0},
  };
  for (const ShortHeaderCase& c : cases) {
    DecoderSession session;
    test::ShortHeaderSpec spec;
    spec.sourceFormat = c.sourceFormat;
    spec.pictureCodingType = 1;
    spec.quant = 0;
    spec.psupp = {0x12, 0x34};
    spec.payload = {0xA5};
    BitWriter w;
    test::writeShortHeader(w, spec);
    const auto bytes = w.data();
    bitstream::BitReader r{};
    bitstream::initBitReader(r, bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(bitstream::parseShortVideoHeader(r, session.core()), c.result) << c.sourceFormat;
    if (c.result != 0) continue;
    const DecoderCore& core = session.core();
    EXPECT_EQ(core.vol.width, c.width);
    EXPECT_EQ(core.vol.height, c.height);
    EXPECT_EQ(core.mbsPerGob, c.mbsPerGob);
    EXPECT_EQ(core.gobCount, c.gobs);
    EXPECT_EQ(core.encoderVersion, 263);
    EXPECT_EQ(core.shortVideoHeader, 1);
    EXPECT_EQ(core.vopCodingType, 1);
    EXPECT_EQ(core.quantiser, 1);
    EXPECT_EQ(core.vol.obmcDisable, 1);
    EXPECT_EQ(core.vopFcodeForward, 1);
    EXPECT_EQ(bitstream::readBits(r, 8), 0xA5u);  // the PSUPP bytes were passed over
  }
}

TEST(NubraShortHeader, EndOfSequenceAndAbsence) {
  DecoderSession session;
  // Set beforehand so that the 0 expected later can only come from the parser clearing it.
  session.core().shortVideoHeader = 1;
  BitWriter w;
  // The 22-bit end marker of a short-header sequence: sixteen zeros and six ones.
  w.put(0x3F, 22);
  auto bytes = w.data();
  bitstream::BitReader r{};
  bitstream::initBitReader(r, bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(bitstream::parseShortVideoHeader(r, session.core()), 0);
  EXPECT_EQ(session.core().shortVideoHeader, 0);
  const std::vector<uint8_t> mpeg4 = {0x00, 0x00, 0x01, 0xB6, 0x00};
  bitstream::initBitReader(r, mpeg4.data(), uint32_t(mpeg4.size()));
  EXPECT_EQ(bitstream::parseShortVideoHeader(r, session.core()), -1);
}

// Short-header pictures decode through the entry: each size makes buffers of its own size.
TEST(NubraShortHeader, PicturesThroughTheEntry) {
  DecoderSession session;
  // The sizes go up from 176 to 352 and then down to 128 in one session, so buffers are re-created
  // in both directions.
  for (int format : {2, 3, 1}) {
    test::ShortHeaderSpec spec;
    spec.sourceFormat = format;
    BitWriter w;
    test::writeShortHeader(w, spec);
    EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, w.data()), 0);
    EXPECT_EQ(session.fields().encoderVersion, 263);
    EXPECT_EQ(session.fields().headerStatus, 2);
    const int width = format == 1 ? 128 : format == 2 ? 176 : 352;
    EXPECT_EQ(session.instance().bufferWidth, width);
    // The width in whole macroblocks plus one on each side: 176 gives (11 + 2) * 16 = 208.
    EXPECT_EQ(session.core().lumaStride, ((width + 15) / 16 + 2) * 16);
  }
}

}  // namespace
}  // namespace nubra
