// Damaged or hostile menu chunks: every one must end in a MenuException, without reading outside the input or
// leaking what was already built (the sanitizer build checks both).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunk_bytes.h"
#include "project/menu_chunk.h"
#include "support/exceptions.h"
#include "support/text_convert.h"

namespace {

using chunk_test::Bytes;
using chunk_test::Fields;
using chunk_test::record;
using chunk_test::recordWithSize;

// `levels` MDIA records, each the only child of the one before.
Bytes nested(int levels) {
  // Built from the inside out, because the size of each record counts the child it holds. The IDs
  // count inwards: nested(2) is record 1 holding record 2.
  Bytes inner = record("MDIA", Fields().i32(levels));
  for (int level = levels - 1; level >= 1; --level) inner = record("MDIA", Fields().i32(level), {inner});
  return inner;
}

// The size fields inside keep their old values, so the record then claims more bytes than there
// are. `cut` must not exceed the length, as the subtraction would wrap.
Bytes truncated(Bytes bytes, size_t cut) {
  bytes.resize(bytes.size() - cut);
  return bytes;
}

TEST(MenuChunk, MalformedChunksEndInMenuException) {
  // These fields take 8 + 4 + 4 + 4 = 20 bytes, the last four being the length of an empty text.
  // The record sizes used below count from this.
  const Bytes menuFields = Fields().u64(0).i32(1).i32(-1).text(u"").bytes;
  const Bytes goodTrack =
      record("MEDT", Fields().i32(1).i32(2).code4("01wb").i32(0).i32(0).text(u"").i32(-1).text(u""));
  // A message, where given, is compared in full, line end included, which shows that the intended
  // check refused the input. The wrapping size is chosen so that 0xFFFFFFF8 plus the 8 bytes of
  // the header is exactly 2^32: added in 32 bits it gives 0 and would seem to fit.
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;  // checked when not empty
  };
  const Case cases[] = {
      {"no bytes", {}, ""},
      {"a header cut short", {'M', 'D', 'I', 'A', 4, 0, 0}, ""},
      {"a size past the end of the input", truncated(record("MDIA", Fields().i32(2)), 1), ""},
      {"a size that wraps to 0 in 32 bits", recordWithSize("MDIA", 0xFFFFFFF8u, Fields().i32(2).bytes), ""},
      {"the largest size", recordWithSize("MDIA", 0xFFFFFFFFu, Fields().i32(2).bytes), ""},
      {"an extent without room for the fields", recordWithSize("MDIA", 0, Fields().i32(2).bytes), ""},
      {"fields running past the record's size", recordWithSize("MENU", 10, menuFields),
       "MenuChunkUtility::parseChunk field past the end of the chunk, chunk fourcc : MENU\n"},
      {"a child past the end of its parent",
       recordWithSize("MENU", 20 + 12,
                      [&] {
                        // The parent's size of 20 + 12 leaves 12 bytes after its fields, while the
                        // child needs 8 for its header and 8 for its body. The input does hold all
                        // 16, so only a comparison with the parent's end can refuse the child.
                        Bytes body = menuFields;
                        const Bytes child = recordWithSize("MDIA", 8, Fields().i32(2).u32(0).bytes);
                        body.insert(body.end(), child.begin(), child.end());
                        return body;
                      }()),
       "MenuChunkUtility::parseChunk chunk size past the end of its parent, chunk fourcc : MDIA\n"},
      {"a text length past the record", record("TRAN", Fields().i32(1).u32(0x100).raw({'a', 0})),
       "MenuChunkUtility::parseChunk field past the end of the chunk, chunk fourcc : TRAN\n"},
      {"a negative text length", record("TRAN", Fields().i32(1).u32(0xFFFFFFFE).text(u"").text(u"")), ""},
      {"an odd text length one byte too long", record("TRAN", Fields().i32(1).text(u"").u32(3).raw({'a', 0})), ""},
      {"a track cut inside its time fields", truncated(goodTrack, 13), ""},
      {"surplus bytes too short for a header", record("MDIA", Fields().i32(2).raw({0, 0, 0})),
       "MenuChunkUtility::parseChunk chunk header past the end of its parent\n"},
      {"surplus bytes that are no record", record("MDIA", Fields().i32(2).raw({'X', 'X', 'X', 'X', 0, 0, 0, 0})),
       "MenuChunkUtility::parseChunk Unhandled chunk type : XXXX\n"},
      {"an unknown FourCC", record("XXXX", Fields().i32(2)),
       "MenuChunkUtility::parseChunk Unhandled chunk type : XXXX\n"},
      {"a FourCC that differs only in case", record("mdia", Fields().i32(2)), ""},
      {"an unknown FourCC with a zero byte", record(std::string_view("AB\0D", 4), Fields()),
       "MenuChunkUtility::parseChunk Unhandled chunk type : AB\n"},
      {"a record of a metadata kind", record("MTDA", Fields()), ""},
      {"nesting one level too deep", nested(MenuChunkUtility::kMaxDepth + 1),
       "MenuChunkUtility::parseChunk chunks nested too deep, chunk fourcc : MDIA\n"},
      {"a bad record after good siblings",
       record("MENU", Fields().raw(menuFields),
              {record("MDIA", Fields().i32(2)), goodTrack, record("TITL", Fields().i32(3).i32(4).u32(9))}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An exception of another type is not caught here and fails the test through the framework.
    try {
      MenuChunkUtility::parse(c.bytes.data(), c.bytes.size());
      // Reached only when parse returned normally. The failure is recorded without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const MenuException& e) {
      if (!c.message.empty()) {
        EXPECT_EQ(toNarrow(e.getMessage()), c.message);
      }
    }
  }
}

TEST(MenuChunk, NestingUpToTheLimitIsRead) {
  // The limit is inclusive: this many levels are read, and one more is refused in the cases above.
  const Bytes bytes = nested(MenuChunkUtility::kMaxDepth);
  const auto root = MenuChunkUtility::parse(bytes.data(), bytes.size());
  int depth = 1;
  // The root counts as level 1. The innermost record has no child, which ends the walk.
  for (const MenuNode* node = root.get(); node->getChildCount() == 1; node = node->getChild(0)) ++depth;
  EXPECT_EQ(depth, MenuChunkUtility::kMaxDepth);
}

TEST(MenuChunk, ParseReadsOneRecordAndTellsItsExtent) {
  Bytes bytes = record("MDIA", Fields().i32(2));
  bytes.insert(bytes.end(), {'j', 'u', 'n', 'k'});  // what follows the record is not looked at
  uint64_t extent = 0;
  const auto node = MenuChunkUtility::parseChunk(bytes.data(), bytes.size(), extent);
  // Four bytes of FourCC, four of size and four for the ID make 12, while the input has 16, so the
  // extent cannot simply be the input length.
  EXPECT_EQ(extent, 12u);
  EXPECT_EQ(node->getObjectID(), 2);
  // No input is an error and not an empty tree.
  EXPECT_THROW(MenuChunkUtility::parse(nullptr, 0), MenuException);
}

}  // namespace
