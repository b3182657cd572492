// The video chunk check of the beginning pass, driven by a scripted decoder: the packing state machine, the
// multiple-B finding, unknown chunks, tool lines and the FourCC classes whose headers are read.

#include "checker/video_chunk_check.h"
#include "checker/start_codes.h"
#include "tests/checker/checker_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace vettle;
using checkertest::ScriptedFrame;
using checkertest::vop;
using checkertest::vopChunk;

// One chunk together with what the scripted decoder answers for it. The bytes and the header
// fields are independent, so a step can make them disagree.
struct Step {
  std::vector<uint8_t> chunk;
  HeaderFields fields;
  int result = 0;
};

// Holds copies, because the state and the captured output end with play().
struct PlayOutcome {
  VideoFindings findings;
  HeaderFields headers;
  std::string lines;
};

// Runs the steps through one CheckState, so the findings of each chunk carry over to the next. The
// whole script is handed to the decoder before the first chunk is checked.
PlayOutcome play(const std::vector<Step>& steps, int32_t fourccClass = 0) {
  CapturedOutput output;
  CheckState state;
  state.report.out = output.stream();
  state.report.errors = true;
  state.fourccClass = {fourccClass, true};
  std::vector<ScriptedFrame> script;
  for (const Step& s : steps) script.push_back({s.result, s.fields});
  state.decoder = std::make_unique<checkertest::ScriptedDecoder>(script);
  for (const Step& s : steps) {
    // The caller counts the chunks, not the check. Counting first makes the first step c=1 in the
    // expected lines.
    ++state.chunkCounter;
    checkVideoChunk(state, 0, s.chunk.data(), static_cast<uint32_t>(s.chunk.size()));
  }
  return {state.findings, state.headers, output.text()};
}

const Step kI{vopChunk({0}), vop(0)};
const Step kP{vopChunk({1}), vop(1)};
const Step kB{vopChunk({2}), vop(2)};
const Step kPB{vopChunk({1, 2}), vop(1)};  // the header road stops at the first VOP
// The bytes are those of kP; only the decoder's fields say that the VOP is not coded.
const Step kNotCoded{vopChunk({1}), vop(1, 0)};

TEST(VideoChunkCheck, PackingStateMachine) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int32_t packingError;
    const char* line;  // the E line of the case, or empty for none
  };
  const Case cases[] = {
      {"P+B then not coded", {kI, kPB, kNotCoded, kP}, 0, ""},
      {"P+B then I", {kI, kPB, kI}, 2, "E (c=3, t=0): MPEG-4 B VOP: chunk packing incorrect, [PB] [??] [NC].\n"},
      {"P+B then P+B", {kI, kPB, kPB}, 3, "E (c=3, t=0): MPEG-4 B VOP: chunk packing incorrect, [PB] [PB].\n"},
      {"unpacked B", {kI, kP, kB}, 1, "E (c=3, t=0): MPEG-4 B VOP: chunk packing incorrect.\n"},
      {"B while a packed chunk is pending", {kI, kPB, kB}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlayOutcome outcome = play(c.steps);
    EXPECT_EQ(outcome.findings.packingError, c.packingError);
    if (*c.line) {
      EXPECT_NE(outcome.lines.find(c.line), std::string::npos) << outcome.lines;
    } else {
      // Other lines may be printed for these steps, so only the packing text is ruled out.
      EXPECT_EQ(outcome.lines.find("packing"), std::string::npos) << outcome.lines;
    }
  }
}

TEST(VideoChunkCheck, TwoBVopsInARowAreMultipleB) {
  // The pending chunk is settled first, so the fourth and fifth steps are two plain B chunks in a
  // row and the line names c=5. In the second run a P stands between the B chunks.
  const PlayOutcome outcome = play({kI, kPB, kNotCoded, kB, kB});
  EXPECT_TRUE(outcome.findings.multipleB);
  EXPECT_TRUE(outcome.findings.bVopSeen);
  EXPECT_NE(outcome.lines.find("E (c=5, t=0): MPEG-4 multiple B_VOPS present.\n"), std::string::npos);
  EXPECT_FALSE(play({kI, kB, kP, kB}).findings.multipleB);
}

TEST(VideoChunkCheck, ChunksWithoutOneKnownPatternAreUnknown) {
  // Five VOPs in one chunk match no pattern, although the decoder's fields look like those of an
  // ordinary P.
  const Step five{vopChunk({0, 1, 1, 1, 1}), vop(1)};
  const Step empty{{}, vop(0)};  // a decoder that gets no bytes keeps the last VOP's fields
  for (const Step& odd : {five, empty}) {
    const PlayOutcome outcome = play({kI, odd});
    EXPECT_TRUE(outcome.findings.unknownChunk);
    EXPECT_NE(outcome.lines.find("E (c=2, t=0): unknown video chunk found\n"), std::string::npos);
  }
}

TEST(VideoChunkCheck, HeadersAreReadOnlyForClassesZeroAndOneAfterAVol) {
  HeaderFields tools = vop(1);
  tools.quarterSample = 1;
  // This flag is inverted: 0 means the tool is in use.
  tools.obmcDisable = 0;
  tools.quantType = 1;
  const Step withTools{vopChunk({1}), tools};
  for (int32_t cls : {2, 3, 4, 5, 6}) {
    SCOPED_TRACE(cls);
    // A B after a plain P would be packing error 1 in class 0. Here the error stays 0, yet the
    // pattern is still recorded, because it comes from the chunk's bytes and not from the headers.
    const PlayOutcome outcome = play({withTools, kB}, cls);
    EXPECT_EQ(outcome.headers.quarterSample, 0);
    EXPECT_EQ(outcome.findings.packingError, 0);
    EXPECT_EQ(outcome.findings.previousPattern, kPatternB);
  }
  const PlayOutcome read = play({withTools}, 1);
  EXPECT_EQ(read.headers.quarterSample, 1);
  EXPECT_EQ(read.headers.quantType, 1);
  EXPECT_NE(read.lines.find("E (c=1, t=0): MPEG-4 feature QPEL present.\n"), std::string::npos);
  EXPECT_NE(read.lines.find("E (c=1, t=0): MPEG-4 feature OBMC present.\n"), std::string::npos);

  // Before a VOL was accepted nothing is copied and the previous pattern stays.
  HeaderFields noVol = vop(2);
  // The status in the fields blocks the copying, and the step's result of 2 gives the decoder
  // line. The exact comparison below shows that no other line comes with it.
  noVol.headerStatus = 2;
  const PlayOutcome early = play({{vopChunk({2}), noVol, 2}});
  EXPECT_EQ(early.findings.packingError, 0);
  // -1 is the value before any chunk was recorded, although this chunk's bytes hold a B VOP.
  EXPECT_EQ(early.findings.previousPattern, -1);
  EXPECT_EQ(early.lines, "E (c=1, t=0): nubra(DEC_OPT_FRAME) returned 2.\n");
}

TEST(VideoChunkCheck, EveryToolHasItsLine) {
  HeaderFields all = vop(3);
  all.obmcDisable = 0;
  // Sprite mode 2 is global motion compensation in MPEG-4, the mode behind the GMC line.
  all.spriteEnable = 2;
  all.inter4vBlocks = 1;
  all.quarterSample = 1;
  all.dataPartitioned = 1;
  all.reversibleVlc = 1;
  const PlayOutcome outcome = play({{vopChunk({3}), all}});
  // The whole output is compared, so the order of the lines is fixed too.
  EXPECT_EQ(outcome.lines,
            "E (c=1, t=0): MPEG-4 feature OBMC present.\n"
            "E (c=1, t=0): MPEG-4 feature GMC present.\n"
            "E (c=1, t=0): MPEG-4 feature 4MV present.\n"
            "E (c=1, t=0): MPEG-4 feature QPEL present.\n"
            "E (c=1, t=0): MPEG-4 feature DPART present.\n"
            "E (c=1, t=0): MPEG-4 feature RVLC present.\n");
}

}  // namespace
