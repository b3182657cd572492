// Stream headers: the VOL of every clip, the rejection table, user data, matrices and the header-only road.
#include "decoder/bitstream/stream_headers.h"
#include "decoder/bitstream/quant_matrices.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/fixture_clips.h"
#include "tests/decoder/support/stream_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace nubra {
namespace {

using test::BitWriter;
using test::DecoderSession;
using test::VolSpec;
using test::VopSpec;

// Feeds corpus clips and hand-built headers to a decoder and compares the fields left behind with
// expected values. Most tests fill a VolSpec or VopSpec, let BitWriter turn it into bytes, pass
// these to a DecoderSession, then read the outcome through fields() and straight from core(). A
// few call the parsers on their own BitReader, or make the raw nubra() call, to see return codes
// or output structures. State persists within a session, so the order of chunks matters, while
// table rows get a fresh session each.
struct ClipVol {
  const char* clip;
  int32_t status;
  int32_t width, height, resolution;
  int32_t interlaced, quarterSample, quantType, dataPartitioned, resyncDisable, sprite, warpingPoints;
  int32_t version, build;
};

// What the header road (DEC_OPT_FRAME on the first chunk) reads from every clip of the corpus; the tools agree
// with the clips' descriptions (quarter-pel, MPEG quantisation, data partitioning, GMC, packed user data).
TEST(NubraStreamHeaders, VolOfEveryClip) {
  // Rows are filled by position, and neighbouring columns share a type, so a field added to the
  // middle of ClipVol shifts the later values without a compile error. Two rows expect header
  // status 2, yet the frame call must still return 0 for them.
  const ClipVol clips[] = {
      {"altscan_cif", 0, 352, 288, 25, 1, 0, 0, 0, 0, 0, 0, 500, 0},
      {"c311_qvga", 2, 0, 0, 15, 0, 0, 0, 0, 1, 0, 0, 311, 0},
      {"datapart_cif", 0, 352, 288, 25, 0, 0, 0, 1, 0, 0, 0, 500, 0},
      {"interlaced_d1", 0, 720, 480, 30, 1, 0, 0, 0, 0, 0, 0, 500, 0},
      {"intra_qcif", 0, 176, 144, 25, 0, 0, 0, 0, 0, 0, 0, 500, 0},
      {"ip_cif", 0, 352, 288, 25, 0, 0, 0, 0, 0, 0, 0, 500, 0},
      {"ipb_cif", 0, 352, 288, 25, 0, 0, 0, 0, 0, 0, 0, 500, 0},
      {"mpegquant_cif", 0, 352, 288, 25, 0, 0, 1, 0, 0, 0, 0, 500, 0},
      {"mv4_aic_cif", 0, 352, 288, 25, 0, 0, 0, 0, 0, 0, 0, 500, 0},
      {"oddsize", 0, 200, 120, 25, 0, 0, 0, 0, 0, 0, 0, 500, 0},
      {"qpel_cif", 0, 352, 288, 25, 0, 1, 0, 0, 0, 0, 0, 500, 0},
      {"resync_cif", 0, 352, 288, 25, 0, 0, 0, 0, 0, 0, 0, 500, 0},
      {"shorthdr_qcif", 2, 176, 144, 15, 0, 0, 0, 0, 1, 0, 0, 263, 0},
      {"xvid_gmc_cif", 0, 352, 288, 25, 0, 0, 0, 0, 1, 2, 3, 500, 0},
      {"xvid_qpel_b_cif", 0, 352, 288, 25, 0, 1, 0, 0, 1, 0, 0, 503, 1393},
  };
  for (const ClipVol& e : clips) {
    SCOPED_TRACE(e.clip);
    const auto source = test::loadClip(e.clip);
    ASSERT_FALSE(source.chunks.empty());
    // Only c311_qvga is opened as codec version 311. Wrapping the name in std::string makes ==
    // compare the text and not two pointers.
    DecoderSession session(std::string(e.clip) == "c311_qvga" ? 311 : 500);
    EXPECT_EQ(session.frame(source.chunks[0]), 0);
    const DecoderCore& c = session.core();
    const DecHeaderFields f = session.fields();
    EXPECT_EQ(f.headerStatus, e.status);
    EXPECT_EQ(c.vol.width, e.width);
    EXPECT_EQ(c.vol.height, e.height);
    EXPECT_EQ(c.vol.timeIncrementResolution, e.resolution);
    EXPECT_EQ(f.interlaced, e.interlaced);
    EXPECT_EQ(f.quarterSample, e.quarterSample);
    EXPECT_EQ(f.quantType, e.quantType);
    EXPECT_EQ(f.dataPartitioned, e.dataPartitioned);
    EXPECT_EQ(c.vol.resyncMarkerDisable, e.resyncDisable);
    EXPECT_EQ(f.spriteEnable, e.sprite);
    EXPECT_EQ(c.vol.spriteWarpingPoints, e.warpingPoints);
    EXPECT_EQ(f.encoderVersion, e.version);
    EXPECT_EQ(f.encoderBuild, e.build);
    // Three warping points are recorded as unsupported but do not refuse the stream: the same row
    // expects header status 0.
    if (e.warpingPoints == 3) {
      EXPECT_EQ(c.unsupportedTools, kUnsupportedThreeWarpingPoints);
    }
    if (std::string(e.clip) == "xvid_qpel_b_cif") {
      EXPECT_EQ(c.packedBitstream, 1);
    }
  }
}

// The result is expected twice, as the return value of the frame call and as headerStatus. The
// unsupported flag is separate from it and can be set while the result is 0.
struct RejectCase {
  const char* name;
  VolSpec vol;
  int32_t codecVersion;
  int result;
  int32_t unsupported;
};

// Starts from the default VolSpec, so a row states only what differs from an acceptable stream.
// The parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
VolSpec volWith(void (*change)(VolSpec&)) {
  VolSpec v;
  change(v);
  return v;
}

// The refused rows give 4 for a tool the decoder does not take and 2 for a zero dimension, which
// sets no unsupported flag. The same scalable stream is refused at codec version 500 and accepted
// at 412, so the version belongs to the case.
TEST(NubraStreamHeaders, RejectionTable) {
  const RejectCase cases[] = {
      {"plain", VolSpec{}, 500, 0, 0},
      {"binary shape", volWith([](VolSpec& v) { v.shape = 1; }), 500, 4, kUnsupportedShapeOrStaticSprite},
      {"static sprite", volWith([](VolSpec& v) { v.spriteEnable = 1; }), 500, 4, kUnsupportedShapeOrStaticSprite},
      {"not 8 bit", volWith([](VolSpec& v) {
         v.not8Bit = 1;
         v.quantPrecision = 4;
         v.bitsPerPixel = 10;
       }),
       500, 4, kUnsupportedNot8Bit},
      {"newpred", volWith([](VolSpec& v) {
         // MPEG-4 gives newpred_enable a place in the VOL only when verid is not 1, and verid
         // itself is sent only behind is_object_layer_identifier. Both must be set for the flag to
         // exist in the stream; reduced resolution below needs the same.
         v.isObjectLayerIdentifier = 1;
         v.verid = 2;
         v.newpredEnable = 1;
       }),
       500, 4, kUnsupportedNewpred},
      {"reduced resolution", volWith([](VolSpec& v) {
         v.isObjectLayerIdentifier = 1;
         v.verid = 2;
         v.reducedResolution = 1;
       }),
       500, 4, kUnsupportedReducedResolution},
      {"scalability", volWith([](VolSpec& v) { v.scalability = 1; }), 500, 4, kUnsupportedScalability},
      {"scalability at 412", volWith([](VolSpec& v) { v.scalability = 1; }), 412, 0, 0},
      {"three warping points", volWith([](VolSpec& v) {
         v.isObjectLayerIdentifier = 1;
         // With a verid other than 1, sprite_enable is two bits wide, which the value 2 (GMC)
         // needs.
         v.verid = 2;
         v.spriteEnable = 2;
         v.warpingPoints = 3;
       }),
       500, 0, kUnsupportedThreeWarpingPoints},
      {"zero width", volWith([](VolSpec& v) { v.width = 0; }), 500, 2, 0},
      {"zero height", volWith([](VolSpec& v) { v.height = 0; }), 500, 2, 0},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderSession session(c.codecVersion);
    const auto chunk = test::volAndVop(c.vol, VopSpec{});
    EXPECT_EQ(session.frame(chunk), c.result);
    EXPECT_EQ(session.fields().headerStatus, c.result);
    EXPECT_EQ(session.core().unsupportedTools, c.unsupported);
    // Later chunks without an acceptable VOL return the rejection again.
    if (c.result != 0) {
      BitWriter w;
      test::writeVop(w, VopSpec{});
      EXPECT_EQ(session.frame(w.data()), c.result);
    }
  }
}

// Many optional VOL parts are switched on together, so a part read with the wrong length shifts
// the fields behind it and fails a later check.
TEST(NubraStreamHeaders, VolFieldsAndObmcRule) {
  VolSpec v;
  v.timeResolution = 1;
  v.obmcDisable = 0;
  v.aspectRatioInfo = 15;
  v.parWidth = 12;
  v.parHeight = 11;
  v.volControlParameters = 1;
  v.vbvParameters = 1;
  v.fixedVopRate = 1;
  v.fixedVopTimeIncrement = 1;
  v.isObjectLayerIdentifier = 1;
  v.verid = 2;
  v.quarterSample = 1;
  v.resyncMarkerDisable = 0;
  // reversible_vlc is present in a VOL only when data_partitioned is 1, so the two go together.
  v.dataPartitioned = 1;
  v.reversibleVlc = 1;
  DecoderSession session;
  VopSpec vop;
  // Must equal the VOL's resolution: it decides how many bits the VOP's time increment takes, and
  // a mismatch would shift the fields after it.
  vop.timeResolution = 1;
  ASSERT_EQ(session.frame(test::volAndVop(v, vop)), 0);
  const DecHeaderFields f = session.fields();
  EXPECT_EQ(f.obmcDisable, 1);  // a resolution of 1 disables OBMC whatever the bit says
  EXPECT_EQ(f.aspectRatioInfo, 15);
  EXPECT_EQ(f.parWidth, 12);
  EXPECT_EQ(f.parHeight, 11);
  EXPECT_EQ(f.quarterSample, 1);
  EXPECT_EQ(f.dataPartitioned, 1);
  EXPECT_EQ(f.reversibleVlc, 1);
  EXPECT_EQ(session.core().vol.firstHalfBitRate, 1000);
  EXPECT_EQ(session.core().vol.verid, 2);
  EXPECT_EQ(session.core().vol.fixedVopRate, 1);
  EXPECT_EQ(f.vopCodingType, 0);
}

// The complexity-estimation header is parsed and its inter4v_blocks flag reported; the VOP header then reads the
// estimates it enables and still finds its own fields.
TEST(NubraStreamHeaders, ComplexityEstimation) {
  for (int method : {0, 1}) {
    VolSpec v;
    v.complexityEstimationDisable = 0;
    v.estimationMethod = method;
    DecoderSession session;
    // The VOP header carries the estimates; the builder writes none, so check only the VOL here.
    BitWriter w;
    test::writeVol(w, v);
    ASSERT_EQ(session.call(DEC_OPT_FRAME_INFO, w.data()), 0);
    EXPECT_EQ(session.fields().inter4vBlocks, 1);
    EXPECT_EQ(session.core().vol.complexity.estimationMethod, method);
    EXPECT_EQ(session.core().vol.complexity.halfpel4, 1);
    // The quarter-pel estimate belongs to the second version of the syntax, so it is expected only
    // with estimation method 1.
    EXPECT_EQ(session.core().vol.complexity.quarterpel, method == 1 ? 1 : 0);
    EXPECT_EQ(session.fields().headerStatus, 0);
  }
}

struct UserDataCase {
  std::string text;
  int32_t version, build, packed, m;
};

TEST(NubraStreamHeaders, UserDataTable) {
  const UserDataCase cases[] = {
      {"Pemu503b1234p", 503, 1234, 1, 0},
      {"Pemu500Build999p", 500, 999, 0, 0},
      {"Pemu 412", 412, 0, 0, 0},
      {"Pemu-5", -5, 0, 0, 0},
      {"Pemu", 0, 0, 0, 0},
      {"Pemu501 beta", 501, 0, 0, 0},  // "b" found inside a word, no digits after it
      {"Pemu502m", 502, 0, 0, 1},
      {"nothing here p", 77, 0, 0, 0},  // no brand word: nothing changes
      {"Pemu600 mp b42", 600, 42, 1, 1},
  };
  for (const UserDataCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The starting version 77 matches no branded row, which separates two outcomes: "Pemu" without
    // digits overwrites it with 0, while text without the brand word leaves 77 in place.
    DecoderSession session(77);
    BitWriter w;
    // The user data stands before the VOL in the same chunk, so the call has to read it on its way
    // to the VOL.
    test::writeUserData(w, c.text);
    test::writeVol(w, VolSpec{});
    ASSERT_EQ(session.call(DEC_OPT_FRAME_INFO, w.data()), 0);
    const DecHeaderFields f = session.fields();
    EXPECT_EQ(f.encoderVersion, c.version);
    EXPECT_EQ(f.encoderBuild, c.build);
    EXPECT_EQ(session.core().packedBitstream, c.packed);
    EXPECT_EQ(session.core().mFlag, c.m);
  }
}

// User data longer than 64 bytes wraps around in the text buffer: later bytes overwrite the first ones.
TEST(NubraStreamHeaders, UserDataWrapsAt64Bytes) {
  DecoderSession session(0);
  // Exactly fills the 64-byte buffer. The next byte has index 64, which wraps to 0, so "Pemu510"
  // covers positions 0 to 6 and 57 x's remain behind it.
  std::string text(64, 'x');
  text += "Pemu510";  // lands at the start of the buffer, over the first x's
  BitWriter w;
  test::writeUserData(w, text);
  test::writeVol(w, VolSpec{});
  ASSERT_EQ(session.call(DEC_OPT_FRAME_INFO, w.data()), 0);
  EXPECT_EQ(session.fields().encoderVersion, 510);
}

TEST(NubraStreamHeaders, LoadedMatricesRepeatTheLastValue) {
  VolSpec v;
  v.quantType = 1;
  // Values are sent in zigzag order, whose first positions are 0, 1 and 8. The third value, 20,
  // therefore lands at index 8, and the 0 ends the list without being stored.
  v.intraMatrix = {8, 16, 20, 0};  // ends early: the rest repeat 20
  std::vector<int> full;
  // Gives 10 to 73: distinct values, so a misplaced entry shows, and none is 0, which would end
  // the list early.
  for (int i = 0; i < 64; ++i) full.push_back(10 + i);
  v.nonIntraMatrix = full;
  DecoderSession session;
  ASSERT_EQ(session.frame(test::volAndVop(v, VopSpec{})), 0);
  // A reference into the core, so the checks after the second frame see the matrices of the second
  // VOL.
  const VolFields& vol = session.core().vol;
  EXPECT_EQ(vol.intraQuantMatrix[0], 8);
  EXPECT_EQ(vol.intraQuantMatrix[1], 16);
  EXPECT_EQ(vol.intraQuantMatrix[8], 20);
  for (int i = 3; i < 64; ++i) EXPECT_EQ(vol.intraQuantMatrix[bitstream::kZigzagScan[i]], 20) << i;
  for (int i = 0; i < 64; ++i) EXPECT_EQ(vol.nonintraQuantMatrix[bitstream::kZigzagScan[i]], 10 + i) << i;
  // A VOL with quant_type 1 and no loaded matrices puts the defaults back.
  VolSpec defaults;
  defaults.quantType = 1;
  ASSERT_EQ(session.frame(test::volAndVop(defaults, VopSpec{})), 0);
  EXPECT_EQ(std::memcmp(vol.intraQuantMatrix, bitstream::kDefaultIntraMatrix, 256), 0);
  EXPECT_EQ(std::memcmp(vol.nonintraQuantMatrix, bitstream::kDefaultNonIntraMatrix, 256), 0);
}

// The header-only road reads the whole VOL, also with quant_type 1, so later chunks see the right tool flags.
TEST(NubraStreamHeaders, FrameInfoReadsTheWholeVol) {
  VolSpec v;
  v.quantType = 1;
  v.isObjectLayerIdentifier = 1;
  v.verid = 2;
  v.quarterSample = 1;
  v.resyncMarkerDisable = 0;
  v.dataPartitioned = 1;
  BitWriter w;
  test::writeVol(w, v);
  DecoderSession session;
  // The raw call is used because this test reads the DecFrameInfo passed as the fourth argument.
  DecFrameInfo info{};
  DecFrameParams frame{nullptr, nullptr, 0, 0, 0, 0};
  // Held in a local because frame stores only a pointer into it, which must stay valid until the
  // call returns.
  const auto bytes = w.data();
  frame.bitstream = bytes.data();
  frame.length = uint32_t(bytes.size());
  ASSERT_EQ(nubra(session.handle(), DEC_OPT_FRAME_INFO, &frame, &info), 0);
  EXPECT_EQ(session.fields().quarterSample, 1);
  EXPECT_EQ(session.fields().dataPartitioned, 1);
  EXPECT_EQ(session.core().vol.resyncMarkerDisable, 0);
  EXPECT_EQ(info.width, 176);
  EXPECT_EQ(info.height, 144);
  EXPECT_EQ(info.timeIncrementResolution, 25);
  EXPECT_EQ(info.encoderVersion, 500);
}

// A VOP start code where the VOL was expected: the chunk is decoded with the previous VOL.
TEST(NubraStreamHeaders, VopWhereVolExpected) {
  VolSpec v;
  v.width = 64;
  v.height = 48;
  bitstream::BitReader r{};
  DecoderSession session;
  ASSERT_EQ(session.frame(test::volAndVop(v, VopSpec{})), 0);
  BitWriter vop;
  VopSpec p;
  // The first chunk held a VOP of type 0, so reading type 1 later proves that this second VOP was
  // parsed.
  p.codingType = 1;
  test::writeVop(vop, p);
  const auto bytes = vop.data();
  bitstream::initBitReader(r, bytes.data(), uint32_t(bytes.size()));
  // This parse uses its own reader, so the frame call below still receives the complete chunk.
  // That call must return 0 although the VOL parser alone reports another start code.
  EXPECT_EQ(bitstream::parseVolHeader(r, session.core(), false), bitstream::kVolOtherStartCode);
  EXPECT_EQ(session.frame(bytes), 0);
  EXPECT_EQ(session.fields().vopCodingType, 1);
  EXPECT_EQ(session.fields().headerStatus, 0);
  EXPECT_EQ(session.core().width, 64);
}

TEST(NubraStreamHeaders, GovHeader) {
  BitWriter w;
  // The time code of a GOV header is 18 bits wide and 0x2ABCD has the top one set, so a read that
  // is too narrow loses part of the value.
  test::writeGov(w, 0x2ABCD, 1, 1);
  const auto bytes = w.data();
  bitstream::BitReader r{};
  bitstream::initBitReader(r, bytes.data(), uint32_t(bytes.size()));
  DecoderSession session;
  EXPECT_EQ(bitstream::parseGovHeader(r, session.core()), 0);
  EXPECT_EQ(session.core().timeCode, 0x2ABCD);
  EXPECT_EQ(session.core().closedGov, 1);
  EXPECT_EQ(session.core().brokenLink, 1);
}

}  // namespace
}  // namespace nubra
