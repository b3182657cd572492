// Seeded random trees: whatever values the nodes hold, serialising, parsing and serialising again gives the same
// bytes, and the parsed tree knows that it reproduces them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "project/menu_chunk.h"
#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "project/node_factory.h"

namespace {

// Builds trees from one generator that runs on from call to call, so a tree depends on the seed
// and on everything drawn before it. One more draw anywhere, such as for a new field, changes the
// trees that follow. The standard distributions may also give other values with another library,
// so the number of a failing tree only means something in the same build.
class RandomTrees {
 public:
  explicit RandomTrees(uint32_t seed) : rng(seed) {}

  std::unique_ptr<MenuNode> tree() {
    // The root's kind is fixed to one that has a record. A kind picked at random could be one the
    // writer leaves out, and there would be nothing to parse.
    std::unique_ptr<MenuNode> root(factory.create(u"PemuMediaManager", nullptr));
    fill(*root);
    grow(*root, 1 + below(6));
    return root;
  }

 private:
  // The kinds with a record, and a few metadata kinds that the writer leaves out with their subtrees.
  static constexpr std::u16string_view kKinds[] = {u"PemuMediaManager",
                                                   u"LanguageMenus",
                                                   u"PemuMediaMenu",
                                                   u"ButtonMenu",
                                                   u"MenuRectangle",
                                                   u"PlayAction",
                                                   u"PlayFromCurrentOffsetAction",
                                                   u"MenuTransitionAction",
                                                   u"ButtonTransitionAction",
                                                   u"Media",
                                                   u"MediaSource",
                                                   u"MediaTrack",
                                                   u"Action",
                                                   u"SubtitleSelectAction",
                                                   u"AudioSelectAction",
                                                   u"MenuTracks",
                                                   u"Title",
                                                   u"Chapter",
                                                   u"TranslationTable",
                                                   u"TranslationLookup",
                                                   u"Translation",
                                                   u"MetaData",
                                                   u"TitleMetaData",
                                                   u"CreatorToolMetaData"};

  // Gives 0 to n - 1. `n` must be at least 1, since 0 would wrap to the largest value.
  uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }

  // Gives a node up to four children and fills each before going deeper. The remaining depth drops
  // by 1 or 2 per level, so the recursion ends and branches differ in length; starting from 6, at
  // most six levels lie below the root.
  void grow(MenuNode& parent, int depth) {
    if (depth <= 0) return;
    const uint32_t count = below(5);
    for (uint32_t i = 0; i < count; ++i) {
      // Kinds are combined without regard to which parent makes sense, so the codec must cope with
      // every nesting of them.
      MenuNode* child = factory.create(kKinds[below(std::size(kKinds))], &parent);
      fill(*child);
      grow(*child, depth - 1 - static_cast<int>(below(2)));
    }
  }

  // A quarter of the values are -1, a quarter are below 100 and the rest spread over all 32 bits,
  // negative ones included. Evenly drawn values would hardly ever hit the first two groups.
  int32_t integer() {
    switch (below(4)) {
      case 0:
        return -1;
      case 1:
        return static_cast<int32_t>(below(100));
      default:
        return static_cast<int32_t>(rng());
    }
  }

  // Two draws fill the upper and lower halves, so a codec that kept only 32 bits would be noticed.
  uint64_t wide() { return (uint64_t{rng()} << 32) | rng(); }

  // Up to six units, each chosen separately. Adding 0 to 0x7FF to 0xD800 covers exactly the
  // surrogates, D800 to DFFF. Such text is often not valid UTF-16, so the units have to be copied
  // as they are: a detour through UTF-8 could change them, and stopping at a zero unit would cut
  // the text short.
  std::u16string text() {
    std::u16string value(below(7), u'\0');
    for (char16_t& unit : value) {
      switch (below(4)) {
        case 0:
          unit = static_cast<char16_t>(u'a' + below(26));
          break;
        case 1:
          unit = static_cast<char16_t>(0xD800 + below(0x800));
          break;  // lone and paired surrogates
        default:
          unit = static_cast<char16_t>(rng());
          break;  // zero units included
      }
    }
    return value;
  }

  // Two in three come from a list with IDs shorter than four characters and an empty one. In its
  // last entry the first two units exceed a byte: cut to their low bytes, 0x164 becomes 'd' and
  // 0x100 becomes zero. The remaining third can be up to six units long.
  std::u16string trackID() {
    static const std::u16string_view known[] = {u"00dc", u"01wb", u"02sb", u"ab", u"", u"00d", u"\u0164\u0100dc"};
    return below(3) == 0 ? text() : std::u16string(known[below(std::size(known))]);
  }

  // Mixes values that are no finite number with ordinary ones. Case 2 gives whole milliseconds
  // that fit in 32 bits, while the default reaches 1e7 seconds, which is 1e10 milliseconds and
  // would not fit.
  double seconds() {
    switch (below(6)) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return below(2) ? std::numeric_limits<double>::infinity() : -1e300;
      case 2:
        return static_cast<double>(static_cast<int32_t>(rng())) * 0.001;
      default:
        return std::uniform_real_distribution<double>(-1e7, 1e7)(rng);
    }
  }

  // Sets the ID of every node and then the fields of the first type that matches. A cast also
  // succeeds for derived classes, so a base class placed above a class derived from it would take
  // its nodes and leave their own fields at the defaults. Kinds without a branch get only an ID. A
  // field that is not set here is tested with its default value alone.
  void fill(MenuNode& node) {
    node.setObjectID(integer());
    if (auto* n = dynamic_cast<PemuMediaManager*>(&node)) {
      n->setMenuLink(wide());
      n->setStartingMenuID(integer());
      n->setDefaultMenuLanguage(text());
    } else if (auto* n = dynamic_cast<LanguageMenus*>(&node)) {
      n->setLanguageCode(text());
      n->setStartingMenuID(integer());
      n->setRootMenuID(integer());
    } else if (auto* n = dynamic_cast<PemuMediaMenu*>(&node)) {
      n->setBackgroundVideoID(integer());
      n->setBackgroundAudioID(integer());
      n->setStartingMenuItemID(integer());
      n->setExitAction(integer());
      n->setEnterAction(integer());
      n->setMenuName(text());
      n->setMenuType(text());
    } else if (auto* n = dynamic_cast<ButtonMenu*>(&node)) {
      n->setOverlayID(integer());
      n->setSelectAction(integer());
      n->setText(text());
      n->setUpAction(integer());
      n->setDownAction(integer());
      n->setLeftAction(integer());
      n->setRightAction(integer());
    } else if (auto* n = dynamic_cast<MenuRectangle*>(&node)) {
      n->setTop(integer());
      n->setLeft(integer());
      n->setWidth(integer());
      n->setHeight(integer());
    } else if (auto* n = dynamic_cast<PlayAction*>(&node)) {
      n->setTitleID(integer());
      n->setMediaObjectID(integer());
    } else if (auto* n = dynamic_cast<MenuTransitionAction*>(&node)) {
      n->setMenuID(integer());
    } else if (auto* n = dynamic_cast<ButtonTransitionAction*>(&node)) {
      n->setButtonMenuID(integer());
    } else if (auto* n = dynamic_cast<MediaSource*>(&node)) {
      n->setSize(wide());
      n->setOffset(wide());
      n->setLocation(text());
    } else if (auto* n = dynamic_cast<MediaTrack*>(&node)) {
      n->setMediaSourceID(integer());
      n->setTrackID(trackID());
      n->setStartFrame(integer());
      n->setEndFrame(integer());
      n->setStartTime(seconds());
      n->setEndTime(seconds());
      n->setLanguageCode(text());
      n->setTranslationLookupID(integer());
      n->setType(text());
    } else if (auto* n = dynamic_cast<TrackSelectAction*>(&node)) {
      n->setTitleID(integer());
      n->setTrackID(trackID());
    } else if (auto* n = dynamic_cast<Title*>(&node)) {
      n->setTranslationLookupID(integer());
      n->setDefaultAudioTrack(text());
      n->setDefaultSubtitleTrack(text());
    } else if (auto* n = dynamic_cast<Chapter*>(&node)) {
      n->setTranslationLookupID(integer());
    } else if (auto* n = dynamic_cast<Translation*>(&node)) {
      n->setLanguageCode(text());
      n->setValue(text());
    } else if (auto* n = dynamic_cast<TitleMetaData*>(&node)) {
      n->setText(text());
    }
  }

  std::mt19937 rng;
  MenuGeneratorFactory factory;
};

// Counts the node itself and everything below it, so a leaf gives 1.
int countNodes(const MenuNode& node) {
  int count = 1;
  for (int32_t i = 0; i < node.getChildCount(); ++i) count += countNodes(*node.getChild(static_cast<uint32_t>(i)));
  return count;
}

TEST(MenuChunk, RandomTreesSerialiseParseAndSerialiseToTheSameBytes) {
  RandomTrees trees(20241117);
  int nodes = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::unique_ptr<MenuNode> tree = trees.tree();
    const std::vector<uint8_t> first = MenuChunkUtility::serialize(*tree);
    // The parsed tree is not compared with the built one: metadata subtrees are missing from it,
    // and a NaN would not even equal itself. What has to hold is that a second pass changes
    // nothing, so only bytes are compared.
    const std::unique_ptr<MenuNode> parsed = MenuChunkUtility::parse(first.data(), first.size());
    const std::vector<uint8_t> second = MenuChunkUtility::serialize(*parsed);
    ASSERT_EQ(first, second) << "tree " << i;
    // Asks the same of the library's own check, which has to agree with the comparison just made.
    ASSERT_TRUE(MenuChunkUtility::serializesTo(*parsed, first.data(), first.size())) << "tree " << i;
    // Counts what came back from parsing, so nodes the writer left out do not help to reach the
    // total. More than 15000 over 1500 trees means an average above 10 nodes.
    nodes += countNodes(*parsed);
  }
  EXPECT_GT(nodes, 15000);  // the trees are not trivially small
}

}  // namespace
