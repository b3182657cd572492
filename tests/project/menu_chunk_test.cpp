/*
 * Pins the bytes that MenuChunkUtility gives a menu tree and the values that reading them brings
 * back. Trees are built with setters and hang, expected chunks mostly with record and Fields, and
 * both meet through the small helpers serialized and parsed. Many checks go round, from tree to
 * bytes to tree and to bytes again, with serializesTo giving its own verdict on exactness. Object
 * IDs come from a counter shared by all nodes, so trees whose bytes are compared set every ID that
 * reaches the chunk. The last two tests cover the conversion between seconds and the millisecond
 * counts that MEDT stores.
 */
#include "project/menu_chunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "chunk_bytes.h"
#include "project/menu_chunk_fields.h"
#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "support/byte_buffer.h"
#include "support/exceptions.h"
#include "support/text_convert.h"
#include "tests/common/menu_tree.h"

namespace {

using chunk_test::Bytes;
using chunk_test::Fields;
using chunk_test::record;

using treetest::hang;

// The gap is a number of zero bytes placed in front of the first record. The node need not be a
// MENU root: any class with a record can stand at the top, so a test can look at one record alone.
Bytes serialized(const MenuNode& root, uint32_t gap = 0) { return MenuChunkUtility::serialize(root, gap); }

// The returned pointer owns the whole tree, so references that tests take with dynamic_cast last
// only as long as it does.
std::unique_ptr<MenuNode> parsed(const Bytes& bytes) { return MenuChunkUtility::parse(bytes.data(), bytes.size()); }

// Turns the outcome into a string, so that a write which wrongly succeeds shows up as a plain text
// mismatch. Exceptions of other types pass through.
std::string writerFailure(const MenuNode& node) {
  try {
    serialized(node);
  } catch (const MenuException& e) {
    return toNarrow(e.getMessage());
  }
  return "no exception";
}

// These bytes are spelled out by hand, so they hold the layout still even if record and Fields
// change together with the writer. A record is a four-letter tag, a little-endian payload length
// that leaves out the eight header bytes, and the payload.
TEST(MenuChunk, GoldenBytesOfTheSmallestTrees) {
  Media media;
  media.setObjectID(2);
  EXPECT_EQ(serialized(media), (Bytes{'M', 'D', 'I', 'A', 4, 0, 0, 0, 2, 0, 0, 0}));

  PemuMediaManager root;
  root.setObjectID(1);
  // clang-format off
  const Bytes alone{'M', 'E', 'N', 'U', 20, 0, 0, 0,
                    0, 0, 0, 0, 0, 0, 0, 0,  // menu link
                    1, 0, 0, 0,              // objectID
                    0xFF, 0xFF, 0xFF, 0xFF,  // startingMenuID
                    0, 0, 0, 0};             // defaultMenuLanguage, empty
  // The length 20 is 8 + 4 + 4 + 4: an empty text still takes four bytes for its zero length. The
  // starting menu was never set, so its initial -1 goes out as four 0xFF bytes.
  EXPECT_EQ(serialized(root), alone);

  hang<Media>(root)->setObjectID(2);
  // A child record lies inside its parent's payload and counts with its header: 20 bytes of MENU
  // fields plus 8 + 4 bytes of MDIA make 32.
  const Bytes withMedia{'M', 'E', 'N', 'U', 32, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0,
                        1, 0, 0, 0,
                        0xFF, 0xFF, 0xFF, 0xFF,
                        0, 0, 0, 0,
                        'M', 'D', 'I', 'A', 4, 0, 0, 0, 2, 0, 0, 0};
  // clang-format on
  EXPECT_EQ(serialized(root), withMedia);

  // The gap is not part of any record, so the MENU length stays 32 behind it.
  Bytes gapped(12, 0);
  gapped.insert(gapped.end(), withMedia.begin(), withMedia.end());
  EXPECT_EQ(serialized(root, 12), gapped);
  EXPECT_EQ(serialized(root, 5000).size(), 5000u + withMedia.size());  // a gap beyond the first block
}

// One tree per field-order trap: the bytes it must serialise to, which must also read back to a tree that
// serialises to them again.
TEST(MenuChunk, FieldOrderTraps) {
  // The tree is made by a function, so it exists only while its own case is being checked.
  struct Case {
    const char* what;
    std::function<std::unique_ptr<MenuNode>()> build;
    Bytes expected;
  };
  // Where field order is the point, neighbouring fields get different values, since equal ones
  // would hide a swap.
  const Case cases[] = {
      {"MENU starts with a menu link, always written as 0",
       [] {
         // The nonzero link must not reach the bytes. Reading them back gives a link of 0, so the
         // second write matches as well.
         auto n = std::make_unique<PemuMediaManager>();
         n->setMenuLink(0x1122334455667788);
         n->setObjectID(5);
         n->setStartingMenuID(9);
         n->setDefaultMenuLanguage(u"en");
         return n;
       },
       record("MENU", Fields().u64(0).i32(5).i32(9).text(u"en"))},
      {"LGMN writes the effective root menu",
       [] {
         // The root menu ID is left at -1, so its effective value falls back to the starting menu
         // and 7 appears twice.
         auto n = std::make_unique<LanguageMenus>();
         n->setObjectID(3);
         n->setLanguageCode(u"de");
         n->setStartingMenuID(7);
         return n;
       },
       record("LGMN", Fields().i32(3).text(u"de").i32(7).i32(7))},
      {"WMEN writes enter before exit and the type before the name",
       [] {
         // The setters run in another order than the stored one: exit is 13 and enter is 14, so 14
         // has to come first in the record, and "root" before "Main".
         auto n = std::make_unique<PemuMediaMenu>();
         n->setObjectID(4);
         n->setBackgroundVideoID(10);
         n->setBackgroundAudioID(11);
         n->setStartingMenuItemID(12);
         n->setExitAction(13);
         n->setEnterAction(14);
         n->setMenuName(u"Main");
         n->setMenuType(u"root");
         return n;
       },
       record("WMEN", Fields().i32(4).i32(10).i32(11).i32(12).i32(14).i32(13).text(u"root").text(u"Main"))},
      {"BMEN writes the four moves before the select action",
       [] {
         // The select action 21 is set early but must land after 22 to 25, directly before the
         // text.
         auto n = std::make_unique<ButtonMenu>();
         n->setObjectID(5);
         n->setOverlayID(20);
         n->setSelectAction(21);
         n->setText(u"Play");
         n->setUpAction(22);
         n->setDownAction(23);
         n->setLeftAction(24);
         n->setRightAction(25);
         return n;
       },
       record("BMEN", Fields().i32(5).i32(20).i32(22).i32(23).i32(24).i32(25).i32(21).text(u"Play"))},
      {"MREC writes left before top",
       [] {
         // Stored order is left 50, top 100, width 300, height 40.
         auto n = std::make_unique<MenuRectangle>();
         n->setObjectID(6);
         n->setTop(100);
         n->setLeft(50);
         n->setWidth(300);
         n->setHeight(40);
         return n;
       },
       record("MREC", Fields().i32(6).i32(50).i32(100).i32(300).i32(40))},
      {"MEDS writes the low half of the size, then the whole offset",
       [] {
         // A size of 2^32 + 5 is cut to 5, while the offset keeps all 64 bits. The location has no
         // field in this record and is lost when the tree is read back.
         auto n = std::make_unique<MediaSource>();
         n->setObjectID(7);
         n->setSize((uint64_t{1} << 32) + 5);
         n->setOffset(0x0000000123456789);
         n->setLocation(u"menu.avi");
         return n;
       },
       record("MEDS", Fields().i32(7).u32(5).u64(0x0000000123456789))},
      {"MEDT of a video track carries frames",
       [] {
         // The record has one pair of slots for the range, and the track ID decides whether frames
         // or times fill it. Here the frames 10 and 250 go in, and the start time 3.0 is dropped.
         auto n = std::make_unique<MediaTrack>();
         n->setObjectID(8);
         n->setMediaSourceID(7);
         n->setTrackID(u"00dc");
         n->setStartFrame(10);
         n->setEndFrame(250);
         n->setStartTime(3.0);
         n->setLanguageCode(u"en");
         n->setTranslationLookupID(30);
         n->setType(u"video");
         return n;
       },
       record("MEDT", Fields().i32(8).i32(7).code4("00dc").i32(10).i32(250).text(u"en").i32(30).text(u"video"))},
      {"MEDT of a bitmap subtitle track carries frames",
       [] {
         // Unset fields go out with their initial values: -1 for the media source and the lookup,
         // 0 for the start frame, and a bare zero length for each empty text.
         auto n = std::make_unique<MediaTrack>();
         n->setObjectID(9);
         n->setTrackID(u"02sb");
         n->setEndFrame(99);
         return n;
       },
       record("MEDT", Fields().i32(9).i32(-1).code4("02sb").i32(0).i32(99).text(u"").i32(-1).text(u""))},
      {"MEDT of an audio track carries truncated milliseconds",
       [] {
         // 2.0006 s is 2000.6 ms and must become 2000, where rounding would give 2001. The start
         // frame 10 is dropped, because this track ID selects the times.
         auto n = std::make_unique<MediaTrack>();
         n->setObjectID(10);
         n->setTrackID(u"01wb");
         n->setStartFrame(10);
         n->setStartTime(1.5);
         n->setEndTime(2.0006);
         return n;
       },
       record("MEDT", Fields().i32(10).i32(-1).code4("01wb").i32(1500).i32(2000).text(u"").i32(-1).text(u""))},
      {"MEDT with a short track id carries times, negative ones too",
       [] {
         // The ID has only two characters, which is not enough to select frames, so the slots hold
         // -500 and 0 as signed milliseconds.
         auto n = std::make_unique<MediaTrack>();
         n->setObjectID(11);
         n->setTrackID(u"ab");
         n->setStartTime(-0.5);
         return n;
       },
       record("MEDT", Fields().i32(11).i32(-1).code4("ab").i32(-500).i32(0).text(u"").i32(-1).text(u""))},
      {"STAC completes a short track id with zero bytes",
       [] {
         // A track code is always four bytes with no length in front. The zero padding ends the
         // text on reading, so "ab" comes back as two characters.
         auto n = std::make_unique<SubtitleSelectAction>();
         n->setObjectID(12);
         n->setTitleID(3);
         n->setTrackID(u"ab");
         return n;
       },
       record("STAC", Fields().i32(12).i32(3).raw({0x61, 0x62, 0, 0}))},
      {"ASAC keeps only the first four characters",
       [] {
         // The cut leaves no mark in the bytes: the tree read back holds "01wb" and writes the
         // same record again.
         auto n = std::make_unique<AudioSelectAction>();
         n->setObjectID(13);
         n->setTitleID(3);
         n->setTrackID(u"01wbXYZ");
         return n;
       },
       record("ASAC", Fields().i32(13).i32(3).code4("01wb"))},
      {"PLAY and PLY0 write the title before the media object",
       [] {
         // PlayFromCurrentOffsetAction is also a PlayAction with the same fields, so only the tag
         // separates the two. Choosing the record by testing for the base class would turn both
         // into PLAY.
         auto n = std::make_unique<Action>();
         n->setObjectID(14);
         auto* play = hang<PlayAction>(*n);
         play->setObjectID(15);
         play->setTitleID(1);
         play->setMediaObjectID(2);
         auto* resume = hang<PlayFromCurrentOffsetAction>(*n);
         resume->setObjectID(16);
         resume->setTitleID(3);
         resume->setMediaObjectID(4);
         return n;
       },
       record("ACTN", Fields().i32(14),
              {record("PLAY", Fields().i32(15).i32(1).i32(2)), record("PLY0", Fields().i32(16).i32(3).i32(4))})},
      {"Titles, chapters, transitions and translations",
       [] {
         // Children are written in the order they were hung, each inside its parent's record. The
         // table, lookup and translation nest three deep, so a wrong length at any level shifts
         // everything behind it.
         auto n = std::make_unique<Title>();
         n->setObjectID(17);
         n->setTranslationLookupID(18);
         n->setDefaultAudioTrack(u"01wb");
         n->setDefaultSubtitleTrack(u"none");
         auto* chapter = hang<Chapter>(*n);
         chapter->setObjectID(19);
         chapter->setTranslationLookupID(20);
         auto* table = hang<TranslationTable>(*n);
         table->setObjectID(21);
         auto* lookup = hang<TranslationLookup>(*table);
         lookup->setObjectID(22);
         auto* translation = hang<Translation>(*lookup);
         translation->setObjectID(23);
         translation->setLanguageCode(u"fr");
         // The accented letters lie outside ASCII, and the last character lies beyond U+FFFF and
         // takes two UTF-16 units. The stored length counts bytes, so it must cover both units.
         translation->setValue(u"\u00C9t\u00E9 \U0001F31E");
         auto* toMenu = hang<MenuTransitionAction>(*n);
         toMenu->setObjectID(24);
         toMenu->setMenuID(4);
         auto* toButton = hang<ButtonTransitionAction>(*n);
         toButton->setObjectID(25);
         toButton->setButtonMenuID(5);
         hang<MenuTracks>(*n)->setObjectID(26);
         return n;
       },
       record("TITL", Fields().i32(17).i32(18).text(u"01wb").text(u"none"),
              {record("CHAP", Fields().i32(19).i32(20)),
               record("TRTB", Fields().i32(21),
                      {record("TRLK", Fields().i32(22),
                              {record("TRAN", Fields().i32(23).text(u"fr").text(u"\u00C9t\u00E9 \U0001F31E"))})}),
               record("MNTX", Fields().i32(24).i32(4)), record("BNTX", Fields().i32(25).i32(5)),
               record("MNTK", Fields().i32(26))})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<MenuNode> tree = c.build();
    EXPECT_EQ(serialized(*tree), c.expected);
    // Parsing starts from the expected bytes and not from the writer's output, so a writer error
    // cannot carry over into the check of the reader.
    const std::unique_ptr<MenuNode> back = parsed(c.expected);
    EXPECT_EQ(back->getTypeName(), tree->getTypeName());
    EXPECT_EQ(serialized(*back), c.expected);
    EXPECT_TRUE(MenuChunkUtility::serializesTo(*back, c.expected.data(), c.expected.size()));
  }
}

// Looks at single getters, because a reader and a writer that swap the same two fields would still
// reproduce the bytes.
TEST(MenuChunk, ValuesAsTheyReadBack) {
  const auto menus = parsed(record("LGMN", Fields().i32(3).text(u"de").i32(7).i32(7)));
  EXPECT_EQ(dynamic_cast<LanguageMenus&>(*menus).getRootMenuID(), 7);

  // The offset has its top bits set, so losing the upper half or passing through a narrower signed
  // type would change it.
  const auto source = parsed(record("MEDS", Fields().i32(7).u32(5).u64(0xFFFFFFFF00000001)));
  EXPECT_EQ(dynamic_cast<MediaSource&>(*source).getSize(), 5u);
  EXPECT_EQ(dynamic_cast<MediaSource&>(*source).getOffset(), 0xFFFFFFFF00000001u);

  const auto audio = parsed(
      record("MEDT", Fields().i32(1).i32(2).code4("01wb").i32(1500).i32(2000).text(u"en").i32(-1).text(u"audio")));
  const auto& track = dynamic_cast<MediaTrack&>(*audio);
  EXPECT_EQ(track.getStartTime(), 1.5);
  EXPECT_EQ(track.getEndTime(), 2.0);
  EXPECT_EQ(track.getStartFrame(), 0);  // the pair the track id does not select keeps its initial values
  EXPECT_EQ(track.getEndFrame(), -1);
  // The record has no field for the source track ID, so the initial text remains.
  EXPECT_EQ(track.getSourceTrackID(), u"none");

  const auto shortId =
      parsed(record("MEDT", Fields().i32(1).i32(2).code4("ab").i32(-500).i32(0).text(u"").i32(-1).text(u"")));
  EXPECT_EQ(dynamic_cast<MediaTrack&>(*shortId).getTrackID(), u"ab");
  EXPECT_EQ(dynamic_cast<MediaTrack&>(*shortId).getStartTime(), -0.5);

  // Bytes from 0x80 up widen with their sign, and write back as the same bytes.
  const Bytes highCode = record("STAC", Fields().i32(1).i32(2).raw({0xE9, '1', 0, 0}));
  const auto select = parsed(highCode);
  // As a signed byte 0xE9 is -23, which widens to the unit 0xFFE9; its low byte is 0xE9 again. The
  // escape takes exactly four hex digits, so the final 1 is a character of its own.
  EXPECT_EQ(dynamic_cast<SubtitleSelectAction&>(*select).getTrackID(), u"\uFFE91");
  EXPECT_EQ(serialized(*select), highCode);

  // The reader keeps a stored link although the writer puts 0 in its place. The version is not in
  // the record and stays at its initial text.
  const auto root = parsed(record("MENU", Fields().u64(77).i32(1).i32(-1).text(u"")));
  EXPECT_EQ(dynamic_cast<PemuMediaManager&>(*root).getMenuLink(), 77u);
  EXPECT_EQ(dynamic_cast<PemuMediaManager&>(*root).getVersion(), u"1.0");
}

TEST(MenuChunk, ParsedTreeCarriesTheStoredObjectIDsAndDrawsOneNumberPerNode) {
  // Both children carry the ID 2: the parser accepts duplicates and leaves them as stored.
  const Bytes bytes = record("MENU", Fields().u64(0).i32(1).i32(-1).text(u""),
                             {record("MDIA", Fields().i32(2)), record("MDIA", Fields().i32(2))});
  // This node and the one built after the parse bracket the shared counter, so no other node may
  // be constructed between them.
  MenuNode before;
  const std::unique_ptr<MenuNode> root = parsed(bytes);
  MenuNode after;
  // Three parsed nodes take a number each and "after" takes the fourth. The stored IDs replace
  // those numbers without moving the counter.
  EXPECT_EQ(after.getObjectID(), before.getObjectID() + 4);
  EXPECT_EQ(root->getObjectID(), 1);
  EXPECT_EQ(root->getParent(), nullptr);
  ASSERT_EQ(root->getChildCount(), 2);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(root->getChild(i)->getObjectID(), 2);
    EXPECT_EQ(root->getChild(i)->getParent(), root.get());
    EXPECT_EQ(root->getChild(i)->getTypeName(), u"Media");
  }
}

// Left out means no record, no error and no trace in the parent's length, which counts only the
// MDIA child here.
TEST(MenuChunk, MetadataSubtreesAreLeftOut) {
  PemuMediaManager root;
  root.setObjectID(1);
  auto* metaData = hang<MetaData>(root);
  hang<TitleMetaData>(*metaData)->setText(u"Film");
  hang<CodecInfoMetaData>(*metaData);  // not writable on its own, but never visited under MetaData
  hang<Media>(root)->setObjectID(2);
  // This kind is skipped even directly under the root, unlike FrameRateMetaData, which the next
  // test sees refused outside MetaData.
  hang<CreatorToolMetaData>(root);
  EXPECT_EQ(serialized(root),
            record("MENU", Fields().u64(0).i32(1).i32(-1).text(u""), {record("MDIA", Fields().i32(2))}));
}

// A refused write must be all or nothing for the caller, whose buffer may already hold other data,
// here the three bytes "abc".
TEST(MenuChunk, NodesWithoutARecordAreRefusedAndLeaveTheBufferAlone) {
  CodecInfoMetaData codec;
  ByteBuffer buffer;
  buffer.append("abc", 3);
  try {
    MenuChunkUtility::writeChunk(codec, buffer);
    ADD_FAILURE() << "no exception";
  } catch (const MenuException& e) {
    EXPECT_EQ(e.getMessage(), u"MenuChunkUtility::writeChunk Unhandled menuNode: CodecInfoMetaData\n");
  }

  // The unwritable node sits two levels down behind a writable Title, so MENU, MDIA and TITL all
  // come before it in tree order. A writer that appended as it went would leave them behind in the
  // buffer.
  PemuMediaManager root;
  Media* media = hang<Media>(root);
  hang<Title>(*media);
  hang<FrameRateMetaData>(*media);  // outside MetaData, a metadata kind has no way into the chunk
  EXPECT_EQ(writerFailure(root), "MenuChunkUtility::writeChunk Unhandled menuNode: FrameRateMetaData\n");
  const size_t before = buffer.getSize();
  EXPECT_THROW(MenuChunkUtility::writeChunk(root, buffer), MenuException);
  EXPECT_EQ(buffer.getSize(), before);

  // A node's type name chooses its record; a node of another class under that name cannot be written.
  Title renamed;
  renamed.setTypeName(u"Media");
  EXPECT_EQ(writerFailure(renamed), "MenuChunkUtility::writeChunk Unhandled menuNode: Media\n");
  // Here the name itself has no record. The message has the same form as above and quotes the type
  // name, not the class.
  MenuNode plain;
  plain.setTypeName(u"Foo");
  EXPECT_EQ(writerFailure(plain), "MenuChunkUtility::writeChunk Unhandled menuNode: Foo\n");
}

TEST(MenuChunk, OddTextLengthLeavesItsLastByteForTheNextField) {
  // languageCode has the byte length 3: one unit "A", and its third byte starts the next length (2).
  const Bytes bytes = record("TRAN", Fields().i32(1).u32(3).raw({'A', 0, 2}).raw({0, 0, 0}).raw({'B', 0}));
  // A byte length of 3 gives 3 / 2 = 1 unit, and the reader moves on by two bytes only. The next
  // four bytes 2, 0, 0, 0 are then the length of the value, and 'B', 0 is its text.
  const auto node = parsed(bytes);
  const auto& translation = dynamic_cast<Translation&>(*node);
  EXPECT_EQ(translation.getLanguageCode(), u"A");
  EXPECT_EQ(translation.getValue(), u"B");
  // Writing back stores the length 2 where the input has 3. Both payloads are 16 bytes long and
  // differ in that single byte, so comparing sizes would not be enough.
  EXPECT_FALSE(MenuChunkUtility::serializesTo(*node, bytes.data(), bytes.size()));
}

// What a parsed tree cannot reproduce must be told, since the muxer rewrites chunks in place.
TEST(MenuChunk, TellsWhetherAParsedTreeSerialisesBackExactly) {
  // The end shared by the MEDT cases: no translation lookup and an empty type.
  const Bytes track = Fields().i32(-1).text(u"").bytes;
  struct Case {
    const char* what;
    Bytes bytes;
    bool exact;
  };
  // In the inexact cases the parse succeeds but drops something. In the last one, for example, the
  // code ends at its first zero byte, so the letters behind it are written back as zeros.
  const Case cases[] = {
      {"a chunk as the codec writes it",
       record("MENU", Fields().u64(0).i32(1).i32(-1).text(u"en"), {record("MDIA", Fields().i32(2))}), true},
      {"times that only read back exactly with care",
       record("MEDT", Fields().i32(1).i32(2).code4("01wb").i32(4007).i32(-4007).text(u"").raw(track)), true},
      {"extreme times",
       record("MEDT", Fields().i32(1).i32(2).code4("").i32(INT32_MIN).i32(INT32_MAX).text(u"").raw(track)), true},
      {"a menu link", record("MENU", Fields().u64(1).i32(1).i32(-1).text(u"")), false},
      // The single byte of the language code is read again as the first byte of the value's length (0).
      {"an odd text length", record("TRAN", Fields().i32(1).u32(1).raw({0, 0, 0, 0})), false},
      {"bytes after the end of a track code", record("STAC", Fields().i32(1).i32(2).raw({'a', 0, 'b', 0})), false},
      {"frames behind a code that reads as empty",
       record("MEDT", Fields().i32(1).i32(2).raw({0, 0, 'd', 'c'}).i32(10).i32(20).text(u"").raw(track)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto node = parsed(c.bytes);
    EXPECT_EQ(MenuChunkUtility::serializesTo(*node, c.bytes.data(), c.bytes.size()), c.exact);
    // Whatever the input, the tree's own serialisation is a fixed point.
    const Bytes again = serialized(*node);
    // What is lost is lost on the first pass: a menu link of 1 becomes 0 in "again" and stays 0
    // from then on.
    EXPECT_EQ(serialized(*parsed(again)), again);
  }
}

// Casting a double to an integer type that cannot hold it is undefined in C++, so values out of
// range need a rule of their own: the low 32 bits while the count fits 64 bits, and 0 beyond that
// or for NaN.
TEST(MenuChunk, SecondsToMillisecondsIsDefinedForEveryDouble) {
  struct Case {
    double seconds;
    int32_t milliseconds;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // For example, 2147483.648 s is 2^31 ms, whose low 32 bits are 0x80000000, that is INT32_MIN.
  // One step below the smallest count, -2^31 - 1 leaves 0x7FFFFFFF.
  const Case cases[] = {
      {1.5, 1500},
      {2.0006, 2000},
      {-0.5, -500},
      {-0.0009, 0},                                 // toward zero
      {2147483.647, 2147483647},                    // the largest positive count
      {2147483.648, INT32_MIN},                     // past it, the low 32 bits
      {4294967.296, 0},                             // 2^32 ms
      {-2147483.649, 2147483647},                   // below the smallest count, wrapped
      {9.0e15, static_cast<int32_t>(0xE2840000u)},  // 9e18 ms, within 64 bits
      {std::nan(""), 0},
      {inf, 0},
      {-inf, 0},
      {1e300, 0},
      {-1e300, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_chunk::secondsToMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

TEST(MenuChunk, MillisecondsReadBackToTheSameCount) {
  // 1.5 and -0.5 are exact in binary, so plain equality is right here.
  EXPECT_EQ(menu_chunk::millisecondsToSeconds(1500), 1.5);
  EXPECT_EQ(menu_chunk::millisecondsToSeconds(-500), -0.5);
  EXPECT_EQ(menu_chunk::millisecondsToSeconds(0), 0.0);
  // 4007 * 0.001 falls just below 4.007; read plainly it would write back as 4006.
  for (int32_t ms : {4007, -4007, 1001, 8191, 123456789, INT32_MAX, INT32_MIN, INT32_MIN + 1}) {
    const double seconds = menu_chunk::millisecondsToSeconds(ms);
    EXPECT_EQ(menu_chunk::secondsToMilliseconds(seconds), ms) << ms;
    // Bounds the correction made for the round trip to a relative 1e-12, about 4e-12 s for 4007,
    // so a shift by half a millisecond would fail. The product is a double, so taking the absolute
    // value is fine for INT32_MIN too.
    EXPECT_NEAR(seconds, ms * 0.001, std::abs(ms * 1e-15)) << ms;
  }
}

}  // namespace
