// Media elements: the frame-or-time choice of tracks, defaults of missing attributes, and nested titles.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "project/menu_nodes.h"
#include "project_xml_support.h"
#include "support/text_convert.h"

using namespace project_xml_test;

namespace {

// A track id and whether it makes the track count in frames. In xxsbyy the third and fourth
// characters are sb, so it counts frames whatever surrounds them.
struct TrackIdCase {
  const char16_t* trackID;
  bool frameCounted;
};

// The third and fourth characters decide, exactly and case-sensitively; a shorter id counts by time.
const TrackIdCase kTrackIdCases[] = {
    {u"00dc", true}, {u"00sb", true}, {u"01wb", false}, {u"00DC", false},
    {u"dc", false},  {u"", false},    {u"00dcx", true}, {u"xxsbyy", true},
};

// Follows first children from the root through Media and MenuTracks to the track. The cast throws
// if the document was built differently.
const MediaTrack& onlyTrack(const MenuNode& root) {
  return dynamic_cast<const MediaTrack&>(*root.getChild(0)->getChild(0)->getChild(0));
}

// Gives each track both a frame pair and a time pair, so that the values which arrive show the
// reader's choice. The writer must then make the same choice from the same id, or a project would
// lose its positions on the way through.
TEST(ProjectXmlMedia, TheTrackIdDecidesBetweenFramesAndTimes) {
  for (const TrackIdCase& row : kTrackIdCases) {
    SCOPED_TRACE(utf8(row.trackID));
    const std::u16string document =
        u"<PemuMediaManager objectID=\"1\" ><Media objectID=\"2\" ><MenuTracks objectID=\"3\" >"
        u"<MediaTrack objectID=\"5\" mediaSourceID=\"4\" trackID=\"" +
        std::u16string(row.trackID) +
        u"\" startFrame=\"5\" endFrame=\"9\" startTime=\"1.5\" endTime=\"2.25\" type=\"video\" />"
        u"</MenuTracks></Media></PemuMediaManager>";
    const auto root = readProject(document);
    const MediaTrack& track = onlyTrack(*root);
    // The pair that does not fit keeps what the node was made with.
    EXPECT_EQ(track.getStartFrame(), row.frameCounted ? 5 : 0);
    // A track starts out with end frame -1 and both times 0.0. These differ from the 9, 1.5 and
    // 2.25 in the document, so a pair read by mistake is noticed.
    EXPECT_EQ(track.getEndFrame(), row.frameCounted ? 9 : -1);
    EXPECT_EQ(track.getStartTime(), row.frameCounted ? 0.0 : 1.5);
    EXPECT_EQ(track.getEndTime(), row.frameCounted ? 0.0 : 2.25);

    const std::u16string written = writeProject(*root);
    // The expected text spans everything from trackID to the end of the element. If the writer
    // added the other pair as well, the text would no longer be found.
    const std::u16string attributes =
        u"trackID=\"" + std::u16string(row.trackID) + u"\" " +
        (row.frameCounted ? u"startFrame=\"5\" endFrame=\"9\"" : u"startTime=\"1.500000\" endTime=\"2.250000\"") +
        u" type=\"video\" />";
    EXPECT_NE(written.find(attributes), std::u16string::npos) << utf8(written);
  }
}

// Reads elements with most attributes missing and shows what the defaults turn into when written.
// A default is not simply dropped: each element has its own condition for which attributes appear.
TEST(ProjectXmlMedia, MissingAttributesComeBackUnderTheirWritingConditions) {
  const auto root = readProject(
      u"<PemuMediaManager><Media><MenuTracks><MediaSource/>"
      u"<MediaTrack trackID=\"01wb\" startFrame=\"5\" sourceTrackID=\"\" />"
      u"<MediaTrack trackID=\"00dc\" startFrame=\"0\" />"
      u"<MediaTrack trackID=\"00sb\" startFrame=\" 007\" endFrame=\"12abc\" />"
      u"</MenuTracks></Media></PemuMediaManager>");
  // Child 0 of the MenuTracks is the MediaSource, so the three tracks are children 1 to 3.
  const MenuNode& tracks = *root->getChild(0)->getChild(0);
  const auto& audio = dynamic_cast<const MediaTrack&>(*tracks.getChild(1));
  EXPECT_EQ(audio.getObjectID(), -1);
  // The document says 5, but 01wb counts by time, so startFrame is never taken over. The times it
  // would need are missing and read as -1.0.
  EXPECT_EQ(audio.getStartFrame(), 0);
  EXPECT_EQ(audio.getStartTime(), -1.0);
  EXPECT_EQ(audio.getEndTime(), -1.0);
  EXPECT_EQ(audio.getSourceTrackID(), u"none");

  // MediaSource and MediaTrack write an id of -1, whereas Media and MenuTracks leave it out. The
  // audio track's times of -1.0 disappear. Track 00dc keeps startFrame 0 but loses its missing
  // endFrame, and 00sb has its numbers cleaned up: 007 becomes 7 and 12abc becomes 12.
  EXPECT_EQ(utf8(writeProject(*root)),
            "<PemuMediaManager version=\"1.0\" >\n"
            "\t<Media  >\n"
            "\t\t<MenuTracks  >\n"
            "\t\t\t<MediaSource objectID=\"-1\" mediaType=\"\" location=\"\" />\n"
            "\t\t\t<MediaTrack objectID=\"-1\" mediaSourceID=\"-1\" sourceTrackID=\"none\" trackID=\"01wb\" "
            "type=\"\" />\n"
            "\t\t\t<MediaTrack objectID=\"-1\" mediaSourceID=\"-1\" sourceTrackID=\"none\" trackID=\"00dc\" "
            "startFrame=\"0\" type=\"\" />\n"
            "\t\t\t<MediaTrack objectID=\"-1\" mediaSourceID=\"-1\" sourceTrackID=\"none\" trackID=\"00sb\" "
            "startFrame=\"7\" endFrame=\"12\" type=\"\" />\n"
            "\t\t</MenuTracks>\n"
            "\t</Media>\n"
            "</PemuMediaManager>\n");
}

TEST(ProjectXmlMedia, RootAndMenuAttributesReadAsTheTablesSay) {
  const auto root = readProject(
      u"<PemuMediaManager objectID=\"\" version=\"\" ><LanguageMenus startingMenuID=\"4\" />"
      u"<PemuMediaMenu><ButtonMenu/><Action/></PemuMediaMenu></PemuMediaManager>");
  const auto& manager = dynamic_cast<const PemuMediaManager&>(*root);
  // An objectID that is present but holds no number reads as 0, not as the -1 of a missing one, so
  // the root is written with id 0.
  EXPECT_EQ(manager.getObjectID(), 0);
  EXPECT_EQ(manager.getVersion(), u"1.0");
  EXPECT_EQ(manager.getStartingMenuID(), -1);
  // LanguageMenus writes its starting menu a second time as rootMenuID, although the document had
  // only startingMenuID. An id of -1 is left out for ButtonMenu but written for Action and
  // PemuMediaMenu.
  EXPECT_EQ(utf8(writeProject(*root)),
            "<PemuMediaManager objectID=\"0\" version=\"1.0\" >\n"
            "\t<LanguageMenus objectID=\"-1\" languageCode=\"\" startingMenuID=\"4\" rootMenuID=\"4\" />\n"
            "\t<PemuMediaMenu objectID=\"-1\" >\n"
            "\t\t<ButtonMenu  />\n"
            "\t\t<Action objectID=\"-1\" />\n"
            "\t</PemuMediaMenu>\n"
            "</PemuMediaManager>\n");

  // Numbers are normalised by one pass through the tree: 12abc is read as 12 and written as 12.
  const auto versioned = readProject(u"<PemuMediaManager objectID=\"12abc\" version=\"2.0\" />");
  EXPECT_EQ(versioned->getObjectID(), 12);
  EXPECT_EQ(dynamic_cast<const PemuMediaManager&>(*versioned).getVersion(), u"2.0");
  EXPECT_EQ(utf8(writeProject(*versioned)), "<PemuMediaManager objectID=\"12\" version=\"2.0\" />\n");
}

// Three levels of titles, each with its own sources, tracks and chapters, in the writer's exact form.
const char16_t kNestedTitles[] =
    u"<PemuMediaManager objectID=\"1\" version=\"1.0\" >\n"
    u"\t<Media objectID=\"2\" >\n"
    u"\t\t<Title objectID=\"10\" defaultAudioTrack=\"00wb\" defaultSubtitleTrack=\"none\" >\n"
    u"\t\t\t<Chapter objectID=\"11\" >\n"
    u"\t\t\t\t<MediaTrack objectID=\"12\" mediaSourceID=\"13\" sourceTrackID=\"none\" trackID=\"00dc\" "
    u"startFrame=\"0\" type=\"video\" />\n"
    u"\t\t\t</Chapter>\n"
    u"\t\t\t<MediaSource objectID=\"13\" mediaType=\"featureAvi\" location=\"a.avi\" />\n"
    u"\t\t\t<Title objectID=\"20\" translationLookupID=\"5\" defaultAudioTrack=\"\" defaultSubtitleTrack=\"\" >\n"
    u"\t\t\t\t<MediaSource objectID=\"21\" mediaType=\"featureAvi\" location=\"b.avi\" />\n"
    u"\t\t\t\t<Title objectID=\"30\" defaultAudioTrack=\"none\" defaultSubtitleTrack=\"00sb\" >\n"
    u"\t\t\t\t\t<MediaTrack objectID=\"31\" mediaSourceID=\"21\" sourceTrackID=\"01wb\" trackID=\"00wb\" "
    u"startTime=\"0.500000\" type=\"audio\" />\n"
    u"\t\t\t\t\t<Chapter objectID=\"32\" translationLookupID=\"6\" />\n"
    u"\t\t\t\t</Title>\n"
    u"\t\t\t\t<Chapter objectID=\"22\" />\n"
    u"\t\t\t</Title>\n"
    u"\t\t\t<MediaTrack objectID=\"14\" mediaSourceID=\"13\" sourceTrackID=\"none\" trackID=\"00sb\" "
    u"startFrame=\"1\" endFrame=\"2\" type=\"subtitle\" />\n"
    u"\t\t</Title>\n"
    u"\t</Media>\n"
    u"</PemuMediaManager>\n";

// Titles may hold titles, mixed with sources, tracks and chapters in any order. The text must come
// back unchanged, so this order has to be kept at every level and not regrouped by kind.
TEST(ProjectXmlTitle, ThreeNestedTitlesRoundTrip) {
  const auto root = readProject(kNestedTitles);
  EXPECT_EQ(shape(*root),
            "PemuMediaManager(Media(Title(Chapter(MediaTrack),MediaSource,Title(MediaSource,"
            "Title(MediaTrack,Chapter),Chapter),MediaTrack)))");
  // The path goes through Media and the outer title to its child 2, the title with id 20, and on
  // to that one's child 1, the title with id 30.
  const MenuNode& inner = *root->getChild(0)->getChild(0)->getChild(2)->getChild(1);
  const auto& innermost = dynamic_cast<const Title&>(inner);
  EXPECT_EQ(innermost.getObjectID(), 30);
  EXPECT_EQ(innermost.getDefaultSubtitleTrack(), u"00sb");
  EXPECT_EQ(innermost.getParent()->getObjectID(), 20);
  EXPECT_EQ(writeProject(*root), kNestedTitles);
}

// A project whose titles nest `levels` deep, the innermost holding a chapter with a track.
std::u16string nestedTitles(int levels) {
  // The text nests levels + 4 elements deep, counting the root, Media, the chapter and the track.
  // kDeepestTitles subtracts the same 4, so both must change together.
  std::u16string text = u"<PemuMediaManager><Media>";
  for (int i = 0; i < levels; ++i) text += u"<Title>";
  text += u"<Chapter><MediaTrack/></Chapter>";
  for (int i = 0; i < levels; ++i) text += u"</Title>";
  return text + u"</Media></PemuMediaManager>";
}

// The parser reads elements 1000 levels deep: the root, Media, the titles, a chapter and its track.
constexpr int kDeepestTitles = static_cast<int>(XmlDomParser::kMaxNestingDepth) - 4;

// Tests the limit from both sides. With 996 titles the document is exactly 1000 elements deep and
// must survive reading, writing and reading again. The writer has to stop at the same depth, or it
// could produce a file that the parser refuses.
TEST(ProjectXmlTitle, TitlesNestAsDeepAsTheParserReadsAndNoDeeper) {
  const auto deepest = readProject(nestedTitles(kDeepestTitles));
  const std::u16string written = writeProject(*deepest);
  EXPECT_EQ(shape(*readProject(written)), shape(*deepest));

  // One more title makes 1001 levels. The parser itself refuses that, hence a DOMException and not
  // one of the reader's messages.
  EXPECT_THROW(readProject(nestedTitles(kDeepestTitles + 1)), DOMException);

  // A tree built in memory may nest deeper than a file can; writing it is refused before anything is written.
  MenuNode* innermost = deepest->getChild(0);
  // Walks down from Media one title at a time. The type name has to be checked because the
  // innermost title also has a first child, its chapter, and the loop must stop above that.
  while (innermost->getChildCount() > 0 && innermost->getChild(0)->getTypeName() == u"Title") {
    innermost = innermost->getChild(0);
  }
  // Adds title number 997 with a chapter and a track of its own, one level more than the parser
  // would read back.
  make<MediaTrack>(make<Chapter>(make<Title>(*innermost)));
  WideStringStream out;
  EXPECT_EQ(pemuError([&] { MenuXmlWriter().writePemuMediaManager(out, *deepest); }),
            "Title nesting too deep in writeTitle");
  EXPECT_TRUE(out.str().empty());
}

// Elements made by hand never pass through the parser, so its depth limit does not protect the
// reader here. The reader has to count nested titles itself and give up with its own message.
TEST(ProjectXmlTitle, ADocumentBuiltInMemoryCannotNestTitlesWithoutBound) {
  DOMDocument document;
  auto rootElement = document.createElement(u"PemuMediaManager");
  DOMElement* parent = rootElement->appendChild(document.createElement(u"Media"));
  // The loop includes the upper bound and so appends 1001 titles, one more than the reader allows.
  // appendChild() returns the new element, which becomes the parent of the next.
  for (uint32_t i = 0; i <= XmlDomParser::kMaxNestingDepth; ++i) {
    parent = parent->appendChild(document.createElement(u"Title"));
  }
  MenuGeneratorFactory factory;
  MenuXmlReader reader;
  reader.registerFactory(&factory);
  const auto holder = makeRoot<Media>();
  EXPECT_EQ(pemuError([&] { reader.readDocument(*rootElement, holder.get()); }),
            "Title nesting deeper than " + intToString(XmlDomParser::kMaxNestingDepth) + " levels");
  // What the failed reading made is gone, from the parent too.
  EXPECT_EQ(holder->getChildCount(), 0);
}

}  // namespace
