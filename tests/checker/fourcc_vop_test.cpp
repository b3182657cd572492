// The FourCC classes of a video stream and the VOP pattern of a chunk.

#include "checker/fourcc_class.h"
#include "checker/start_codes.h"
#include "tests/checker/checker_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace vettle;

// The first four characters are the handler and the rest the compression. Only the rows with an
// MP4V handler are refused, whatever value they get: "MP4VXVID" and "PEMU" both give 6, yet only
// the second is accepted. Letter case makes no difference, and a string one character short,
// "PEMUPM5", falls to 6 instead of 0.
TEST(FourCcClass, TableOfHandlersAndCompressions) {
  struct Case {
    const char* eightCC;
    int32_t value;
    bool accepted;
  };
  const Case cases[] = {
      {"PEMUPM50", 0, true},  {"PEM3PM55", 0, true},  {"XVIDXVID", 0, true},  {"pemupm50", 0, true},
      {"PEM4PEMU", 1, true},  {"XVIDpemu", 1, true},  {"PEMUPEM3", 2, true},  {"PEMUPEM4", 2, true},
      {"PEMUMP4V", 6, true},  {"MP4VPM50", 3, false}, {"MP4Vpm55", 3, false}, {"MP4VPEMU", 4, false},
      {"MP4VPEM3", 5, false}, {"MP4VXVID", 6, false}, {"", 6, false},         {"PEMU", 6, true},
      {"PEMUPM5", 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eightCC);
    const FourCcClass cls = classifyFourCC(c.eightCC);
    EXPECT_EQ(cls.value, c.value);
    EXPECT_EQ(cls.handlerAccepted, c.accepted);
  }
}

TEST(VopPattern, ChunksByTheirVopStartCodes) {
  using checkertest::vopChunk;
  struct Case {
    const char* name;
    std::vector<uint8_t> chunk;
    int32_t pattern;
  };
  // A VOL start code and two bytes of its own; the scan has to pass over them to reach the P VOP
  // behind.
  std::vector<uint8_t> volThenP = {0x00, 0x00, 0x01, 0x20, 0x11, 0x22};
  const auto p = vopChunk({1});
  volThenP.insert(volThenP.end(), p.begin(), p.end());
  std::vector<uint8_t> cutType = {0x12, 0x00, 0x00, 0x01, 0xB6};
  // Three sequences, each one byte off: a single zero before 01 B6, a 02 in place of the 01, and
  // the code byte B5.
  std::vector<uint8_t> nearMisses = {0x00, 0x01, 0xB6, 0x40, 0x00, 0x00, 0x02, 0xB6, 0x00, 0x00, 0x01, 0xB5, 0x00};
  const Case cases[] = {
      {"I", vopChunk({0}), kPatternI},
      {"P after a VOL", volThenP, kPatternP},
      {"B", vopChunk({2}), kPatternB},
      {"S", vopChunk({3}), kPatternS},
      {"P then B", vopChunk({1, 2}), kPatternPackedPB},
      {"P then B, no filler", vopChunk({1, 2}, 0), kPatternPackedPB},
      {"B then P", vopChunk({2, 1}), kPatternOther},
      {"I then P", vopChunk({0, 1}), kPatternOther},
      {"P, B and a third", vopChunk({1, 2, 1}), kPatternOther},
      {"five VOPs", vopChunk({0, 1, 1, 1, 1}), kPatternOther},
      {"no VOP", {0x00, 0x00, 0x01, 0x20, 0x00}, kPatternOther},
      {"empty", {}, kPatternOther},
      {"code without its type byte", cutType, kPatternOther},
      {"prefixes that are not VOP codes", nearMisses, kPatternOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scanVopTypes(c.chunk.data(), static_cast<uint32_t>(c.chunk.size())), c.pattern);
  }
}

TEST(VopPattern, StartCodeSearchFindsTheFirstWholeCode) {
  // The run of three zeros puts the VOL code at offset 1, not 0, so a search that skips too far
  // after a failed match would miss it. The VOP code starts at 5.
  const std::vector<uint8_t> bytes = {0x00, 0x00, 0x00, 0x01, 0x20, 0x00, 0x00, 0x01, 0xB6, 0x00, 0x00, 0x01};
  EXPECT_EQ(findStartCode(bytes.data(), static_cast<uint32_t>(bytes.size()), kVolStartCode), 1);
  EXPECT_EQ(findStartCode(bytes.data(), static_cast<uint32_t>(bytes.size()), kVopStartCode), 5);
  // A prefix at the very end has no code byte.
  EXPECT_EQ(findStartCode(bytes.data(), static_cast<uint32_t>(bytes.size()), 0x00), -1);
  // Only the given length counts: three bytes cannot hold a four-byte code, though the buffer goes
  // on.
  EXPECT_EQ(findStartCode(bytes.data(), 3, kVolStartCode), -1);
}

}  // namespace
