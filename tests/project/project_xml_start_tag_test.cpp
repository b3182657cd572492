// Golden start tags for every element kind: attribute names, writing order and writing conditions. Each kind is
// written once with every field set and once as its class leaves it (objectID -1), so that a misspelt name, a
// swapped pair or a wrong condition shows as a different line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "project_xml_support.h"

using namespace project_xml_test;

namespace {

// One row of the golden table. The label only names the row in failure output, since several rows
// share a kind; the kind selects the line to compare, and the build function prepares the tree for
// it.
struct StartTagCase {
  const char* label;
  std::u16string_view kind;
  // Hangs a node of the kind (and the ancestors it needs) under the root.
  void (*build)(PemuMediaManager& root);
  // The complete tag in UTF-8, closing bracket included. The elements under test have no children
  // of their own, so each expected line ends in the self-closing form.
  const char* expected;
};

// The written line of the first element of the kind, without its indentation and line end.
std::string startTag(const MenuNode& root, std::u16string_view kind) {
  // The whole tree is written and the line is picked out afterwards, so the tag is tested exactly
  // as it appears in a project file.
  const std::u16string text = writeProject(root);
  // The trailing blank makes the match cover the full element name. Without it, a search for Media
  // would also accept MediaSource or MediaTrack, and Title would accept TitleMetaData.
  const std::u16string opening = u"<" + std::u16string(kind) + u" ";
  // Walks the text line by line. Empty text skips the loop and ends in the message below.
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find(u'\n', start);
    // A last line without a line end makes find return npos, so its length is then taken from the
    // end of the text. The view points into the local text, which is why the result is converted
    // to a new string before returning.
    std::u16string_view line(text.data() + start, (end == std::u16string::npos ? text.size() : end) - start);
    while (!line.empty() && line.front() == u'\t') line.remove_prefix(1);
    // The first match wins, so a build function should create just one element of the kind it
    // tests.
    if (line.starts_with(opening)) return utf8(line);
    // Needed to end the loop: npos + 1 wraps to 0, and the search would start over from the
    // beginning.
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  // Returned in place of a tag, so the comparison fails and its output shows the whole text that
  // was written. It begins with a parenthesis and so can never equal an expected tag.
  return "(no " + utf8(kind) + " element in: " + utf8(text) + ")";
}

// These helpers build the ancestors a node needs. Each call makes new nodes rather than looking up
// existing ones, so a build function that sets several fields keeps the returned reference instead
// of calling the helper again.
PemuMediaMenu& menu(PemuMediaManager& root) { return make<PemuMediaMenu>(root); }
// Creates its own menu too, so the button is two levels below the root.
ButtonMenu& button(PemuMediaManager& root) { return make<ButtonMenu>(menu(root)); }
Action& actions(PemuMediaManager& root) { return make<Action>(menu(root)); }
// A title needs a Media parent, which is made along with it.
Title& title(PemuMediaManager& root) { return make<Title>(make<Media>(root)); }
MetaData& metaData(PemuMediaManager& root) { return make<MetaData>(root); }

// Sets the objectID to -1, the value that stands for no ID, and leaves the other fields at their
// class defaults. It returns the same node with its concrete type, so a row can go on calling that
// kind's setters. Depending on the kind, the writer either prints the -1 or omits the attribute.
template <class Node>
Node& unset(Node& node) {
  node.setObjectID(-1);
  return node;
}

// Build function for metadata rows that need nothing but the defaults. Each instantiation has the
// signature of the build member, so its name can stand in the table without a lambda.
template <class Node>
void metadataAlone(PemuMediaManager& root) {
  unset(make<Node>(metaData(root)));
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in the row. A
// build function can therefore work only with the root it is given.
const StartTagCase kCases[] = {
    {"root set", u"PemuMediaManager",
     [](PemuMediaManager& root) {
       // The setters are called in no particular order relative to the output; the expected line
       // alone fixes the order of the attributes.
       root.setObjectID(1);
       root.setStartingMenuID(10);
       root.setDefaultMenuLanguage(u"en");
       root.setVersion(u"1.0");
     },
     R"(<PemuMediaManager objectID="1" startingMenuID="10" defaultMenuLanguage="en" version="1.0" />)"},
    {"root unset", u"PemuMediaManager",
     [](PemuMediaManager& root) {
       // With -1 and an empty version no attribute is left to write. The two blanks in the
       // expected tag are the one after the name and the one before the closing slash.
       root.setObjectID(-1);
       root.setVersion(u"");
     },
     R"(<PemuMediaManager  />)"},

    {"language menus set", u"LanguageMenus",
     [](PemuMediaManager& root) {
       LanguageMenus& group = make<LanguageMenus>(root);
       group.setObjectID(7);
       group.setLanguageCode(u"de");
       group.setStartingMenuID(8);
       // Differs from the starting menu's 8 so that the two attributes can be told apart. When
       // only the starting menu is set, as in the last row of this group, its number is written
       // for both: 4 and 4.
       group.setRootMenuID(9);
     },
     R"(<LanguageMenus objectID="7" languageCode="de" startingMenuID="8" rootMenuID="9" />)"},
    {"language menus unset", u"LanguageMenus", [](PemuMediaManager& root) { unset(make<LanguageMenus>(root)); },
     R"(<LanguageMenus objectID="-1" languageCode="" />)"},
    {"language menus with the starting menu as root menu", u"LanguageMenus",
     [](PemuMediaManager& root) { unset(make<LanguageMenus>(root)).setStartingMenuID(4); },
     R"(<LanguageMenus objectID="-1" languageCode="" startingMenuID="4" rootMenuID="4" />)"},

    {"menu set", u"PemuMediaMenu",
     [](PemuMediaManager& root) {
       // The six ID values all differ, so a swapped pair changes the line. In the unset row the
       // menu still writes its objectID as -1 but drops everything else.
       PemuMediaMenu& node = menu(root);
       node.setObjectID(10);
       node.setBackgroundVideoID(5);
       node.setBackgroundAudioID(6);
       node.setStartingMenuItemID(11);
       node.setEnterAction(12);
       node.setExitAction(16);
       // Set before the type, yet written after it.
       node.setMenuName(u"Main");
       node.setMenuType(u"main");
     },
     R"(<PemuMediaMenu objectID="10" backgroundVideoID="5" backgroundAudioID="6" startingMenuItemID="11" )"
     R"(enterAction="12" exitAction="16" menuType="main" menuName="Main" />)"},
    {"menu unset", u"PemuMediaMenu", [](PemuMediaManager& root) { unset(menu(root)); },
     R"(<PemuMediaMenu objectID="-1" />)"},

    {"button set", u"ButtonMenu",
     [](PemuMediaManager& root) {
       ButtonMenu& node = button(root);
       node.setObjectID(11);
       node.setOverlayID(6);
       // Up is set first here, but the writer puts downAction before upAction, so the line must
       // read 22 and then 21.
       node.setUpAction(21);
       node.setDownAction(22);
       node.setLeftAction(23);
       node.setRightAction(24);
       // The direction actions, the select action and the text are all conditional: the unset
       // button writes no attribute at all, not even its objectID.
       node.setSelectAction(13);
       node.setText(u"Play");
     },
     R"(<ButtonMenu objectID="11" overlayID="6" downAction="22" upAction="21" leftAction="23" rightAction="24" )"
     R"(selectAction="13" text="Play" />)"},
    {"button unset", u"ButtonMenu", [](PemuMediaManager& root) { unset(button(root)); }, R"(<ButtonMenu  />)"},

    {"rectangle set", u"MenuRectangle",
     [](PemuMediaManager& root) {
       // The opposite mix of conditions from the menu: an unset rectangle omits its objectID but
       // still writes the four geometry values as -1.
       MenuRectangle& node = make<MenuRectangle>(button(root));
       node.setObjectID(12);
       node.setLeft(100);
       node.setTop(400);
       node.setWidth(200);
       node.setHeight(40);
     },
     R"(<MenuRectangle objectID="12" left="100" top="400" width="200" height="40" />)"},
    {"rectangle unset", u"MenuRectangle", [](PemuMediaManager& root) { unset(make<MenuRectangle>(button(root))); },
     R"(<MenuRectangle left="-1" top="-1" width="-1" height="-1" />)"},

    {"action set", u"Action", [](PemuMediaManager& root) { actions(root).setObjectID(13); },
     R"(<Action objectID="13" />)"},
    {"action unset", u"Action", [](PemuMediaManager& root) { unset(actions(root)); }, R"(<Action objectID="-1" />)"},
    {"action under a button", u"Action",
     [](PemuMediaManager& root) { make<Action>(unset(button(root))).setObjectID(0); }, R"(<Action objectID="0" />)"},

    {"play set", u"PlayAction",
     [](PemuMediaManager& root) {
       // Play actions write all three attributes whatever they hold, so the unset row shows -1
       // three times.
       PlayAction& node = make<PlayAction>(actions(root));
       node.setObjectID(15);
       node.setTitleID(20);
       node.setMediaObjectID(23);
     },
     R"(<PlayAction objectID="15" titleID="20" mediaObjectID="23" />)"},
    {"play unset", u"PlayAction", [](PemuMediaManager& root) { unset(make<PlayAction>(actions(root))); },
     R"(<PlayAction objectID="-1" titleID="-1" mediaObjectID="-1" />)"},
    {"play from offset set", u"PlayFromCurrentOffsetAction",
     [](PemuMediaManager& root) {
       PlayFromCurrentOffsetAction& node = make<PlayFromCurrentOffsetAction>(actions(root));
       node.setObjectID(17);
       node.setTitleID(20);
       node.setMediaObjectID(20);
     },
     R"(<PlayFromCurrentOffsetAction objectID="17" titleID="20" mediaObjectID="20" />)"},
    {"play from offset unset", u"PlayFromCurrentOffsetAction",
     [](PemuMediaManager& root) { unset(make<PlayFromCurrentOffsetAction>(actions(root))); },
     R"(<PlayFromCurrentOffsetAction objectID="-1" titleID="-1" mediaObjectID="-1" />)"},
    {"menu transition set", u"MenuTransitionAction",
     [](PemuMediaManager& root) {
       MenuTransitionAction& node = make<MenuTransitionAction>(actions(root));
       node.setObjectID(18);
       // The target is conditional while the objectID is not: the unset transition writes objectID
       // -1 and no menuID.
       node.setMenuID(10);
     },
     R"(<MenuTransitionAction objectID="18" menuID="10" />)"},
    {"menu transition unset", u"MenuTransitionAction",
     [](PemuMediaManager& root) { unset(make<MenuTransitionAction>(actions(root))); },
     R"(<MenuTransitionAction objectID="-1" />)"},
    {"button transition set", u"ButtonTransitionAction",
     [](PemuMediaManager& root) {
       ButtonTransitionAction& node = make<ButtonTransitionAction>(actions(root));
       node.setObjectID(19);
       // Follows the same rule as the menu transition, with buttonMenuID dropped when it is unset.
       node.setButtonMenuID(11);
     },
     R"(<ButtonTransitionAction objectID="19" buttonMenuID="11" />)"},
    {"button transition unset", u"ButtonTransitionAction",
     [](PemuMediaManager& root) { unset(make<ButtonTransitionAction>(actions(root))); },
     R"(<ButtonTransitionAction objectID="-1" />)"},
    {"subtitle select set", u"SubtitleSelectAction",
     [](PemuMediaManager& root) {
       SubtitleSelectAction& node = make<SubtitleSelectAction>(actions(root));
       node.setObjectID(20);
       node.setTitleID(21);
       // The track is written only when there is one, but the title is written even as -1, as the
       // unset row shows.
       node.setTrackID(u"00sb");
     },
     R"(<SubtitleSelectAction objectID="20" titleID="21" trackID="00sb" />)"},
    {"subtitle select unset", u"SubtitleSelectAction",
     [](PemuMediaManager& root) { unset(make<SubtitleSelectAction>(actions(root))); },
     R"(<SubtitleSelectAction objectID="-1" titleID="-1" />)"},
    {"audio select set", u"AudioSelectAction",
     [](PemuMediaManager& root) {
       // Uses the same attributes and conditions as the subtitle selection; only the element name
       // differs.
       AudioSelectAction& node = make<AudioSelectAction>(actions(root));
       node.setObjectID(14);
       node.setTitleID(20);
       node.setTrackID(u"00wb");
     },
     R"(<AudioSelectAction objectID="14" titleID="20" trackID="00wb" />)"},
    {"audio select unset", u"AudioSelectAction",
     [](PemuMediaManager& root) { unset(make<AudioSelectAction>(actions(root))); },
     R"(<AudioSelectAction objectID="-1" titleID="-1" />)"},

    {"media set", u"Media", [](PemuMediaManager& root) { make<Media>(root).setObjectID(2); },
     R"(<Media objectID="2" />)"},
    {"media unset", u"Media", [](PemuMediaManager& root) { unset(make<Media>(root)); }, R"(<Media  />)"},
    {"menu tracks set", u"MenuTracks",
     [](PemuMediaManager& root) { make<MenuTracks>(make<Media>(root)).setObjectID(3); },
     R"(<MenuTracks objectID="3" />)"},
    {"menu tracks unset", u"MenuTracks", [](PemuMediaManager& root) { unset(make<MenuTracks>(make<Media>(root))); },
     R"(<MenuTracks  />)"},
    {"source set", u"MediaSource",
     [](PemuMediaManager& root) {
       // The set row hangs the source under MenuTracks and the unset row under a title, so both
       // parents are exercised.
       MediaSource& node = make<MediaSource>(make<MenuTracks>(make<Media>(root)));
       node.setObjectID(4);
       node.setMediaType(u"menuAvi");
       node.setLocation(u"menu.avi");
       // Offset, size and source group are fields of the class that do not reach the file. They
       // get conspicuous values here so that one turning up in the tag would break the comparison.
       node.setOffset(99);
       node.setSize(98);
       node.setSourceGroup(97);
     },
     R"(<MediaSource objectID="4" mediaType="menuAvi" location="menu.avi" />)"},
    {"source unset", u"MediaSource", [](PemuMediaManager& root) { unset(make<MediaSource>(title(root))); },
     R"(<MediaSource objectID="-1" mediaType="" location="" />)"},
    {"track set", u"MediaTrack",
     [](PemuMediaManager& root) {
       MediaTrack& node = make<MediaTrack>(title(root));
       node.setObjectID(5);
       node.setMediaSourceID(4);
       // The class default for this field is the word none, which the unset row writes out, while
       // an unset trackID is written as an empty attribute.
       node.setSourceTrackID(u"01dc");
       node.setTrackID(u"00dc");
       // Frame 0 is a valid start and must be written; a condition that tested for non-zero would
       // lose it.
       node.setStartFrame(0);
       node.setEndFrame(249);
       // The times are set but absent from the expected line, because this track has a frame
       // range. The unset row has no frames and writes the times instead, with six decimals.
       node.setStartTime(1.0);
       node.setEndTime(2.0);
       node.setLanguageCode(u"en");
       // Written here but left out of the unset row, as is the language code. The type differs: it
       // is written even when empty.
       node.setTranslationLookupID(36);
       node.setType(u"video");
     },
     R"(<MediaTrack objectID="5" mediaSourceID="4" sourceTrackID="01dc" trackID="00dc" startFrame="0" )"
     R"(endFrame="249" languageCode="en" translationLookupID="36" type="video" />)"},
    {"track unset", u"MediaTrack", [](PemuMediaManager& root) { unset(make<MediaTrack>(title(root))); },
     R"(<MediaTrack objectID="-1" mediaSourceID="-1" sourceTrackID="none" trackID="" startTime="0.000000" )"
     R"(endTime="0.000000" type="" />)"},
    {"title set", u"Title",
     [](PemuMediaManager& root) {
       // An unset title omits its objectID and translation lookup, but keeps both default track
       // attributes with empty values.
       Title& node = title(root);
       node.setObjectID(20);
       node.setTranslationLookupID(31);
       node.setDefaultAudioTrack(u"00wb");
       node.setDefaultSubtitleTrack(u"00sb");
     },
     R"(<Title objectID="20" translationLookupID="31" defaultAudioTrack="00wb" defaultSubtitleTrack="00sb" />)"},
    {"title unset", u"Title", [](PemuMediaManager& root) { unset(title(root)); },
     R"(<Title defaultAudioTrack="" defaultSubtitleTrack="" />)"},
    {"chapter set", u"Chapter",
     [](PemuMediaManager& root) {
       Chapter& node = make<Chapter>(title(root));
       node.setObjectID(23);
       // Dropped when unset, whereas a chapter, unlike a title, writes its objectID even as -1.
       node.setTranslationLookupID(34);
     },
     R"(<Chapter objectID="23" translationLookupID="34" />)"},
    {"chapter unset", u"Chapter", [](PemuMediaManager& root) { unset(make<Chapter>(title(root))); },
     R"(<Chapter objectID="-1" />)"},
    {"translation table set", u"TranslationTable",
     [](PemuMediaManager& root) { make<TranslationTable>(root).setObjectID(30); },
     R"(<TranslationTable objectID="30" />)"},
    {"translation table unset", u"TranslationTable",
     [](PemuMediaManager& root) { unset(make<TranslationTable>(root)); }, R"(<TranslationTable  />)"},
    {"lookup set", u"TranslationLookup",
     [](PemuMediaManager& root) { make<TranslationLookup>(make<TranslationTable>(root)).setObjectID(31); },
     R"(<TranslationLookup objectID="31" />)"},
    {"lookup unset", u"TranslationLookup",
     [](PemuMediaManager& root) { unset(make<TranslationLookup>(make<TranslationTable>(root))); },
     R"(<TranslationLookup  />)"},
    {"translation set", u"Translation",
     [](PemuMediaManager& root) {
       // A translation sits three levels down, in a lookup inside a table. Both ancestors are
       // written on lines of their own, which the search must pass over although their names start
       // with the same word.
       Translation& node = make<Translation>(make<TranslationLookup>(make<TranslationTable>(root)));
       node.setObjectID(32);
       node.setLanguageCode(u"en");
       // The value and the language code are written even when empty; only the objectID is left
       // out of the unset row.
       node.setValue(u"Example");
     },
     R"(<Translation objectID="32" languageCode="en" value="Example" />)"},
    {"translation unset", u"Translation",
     [](PemuMediaManager& root) { unset(make<Translation>(make<TranslationLookup>(make<TranslationTable>(root)))); },
     R"(<Translation languageCode="" value="" />)"},

    {"metadata set", u"MetaData", [](PemuMediaManager& root) { metaData(root).setObjectID(60); },
     R"(<MetaData objectID="60" version="1.0" />)"},
    {"metadata unset", u"MetaData", [](PemuMediaManager& root) { unset(metaData(root)).setVersion(u""); },
     R"(<MetaData objectID="-1" />)"},
    {"certification level", u"CertLevelMetaData",
     [](PemuMediaManager& root) {
       // The single-text kinds share one shape, objectID followed by text, and both attributes
       // appear whatever their values. The encoder name and genre rows show this with -1 and an
       // empty text.
       CertLevelMetaData& node = make<CertLevelMetaData>(metaData(root));
       node.setObjectID(61);
       node.setText(u"HT");
     },
     R"(<CertLevelMetaData objectID="61" text="HT" />)"},
    {"codec information", u"CodecInfoMetaData",
     [](PemuMediaManager& root) {
       CodecInfoMetaData& node = make<CodecInfoMetaData>(metaData(root));
       node.setObjectID(62);
       node.setTrackID(u"00dc");
       node.setName(u"codec");
       // The attribute is called codecVersion, not version, and comes last.
       node.setCodecVersion(u"5.0");
     },
     R"(<CodecInfoMetaData objectID="62" trackID="00dc" name="codec" codecVersion="5.0" />)"},
    {"codec settings", u"CodecSettingsMetaData",
     [](PemuMediaManager& root) {
       CodecSettingsMetaData& node = make<CodecSettingsMetaData>(metaData(root));
       node.setObjectID(63);
       node.setTrackID(u"00dc");
       node.setSettings(u"q=2");
       // The pass is written for codec settings, in contrast to the quantizer further down, where
       // it is not.
       node.setPass(2);
     },
     R"(<CodecSettingsMetaData objectID="63" trackID="00dc" settings="q=2" pass="2" />)"},
    {"creator", u"CreatorMetaData",
     [](PemuMediaManager& root) {
       // All three strings are unconditional: the row after this one expects them as empty
       // attributes.
       CreatorMetaData& node = make<CreatorMetaData>(metaData(root));
       node.setObjectID(64);
       node.setName(u"A. Person");
       node.setRole(u"director");
       node.setCharacter(u"Self");
     },
     R"(<CreatorMetaData objectID="64" name="A. Person" role="director" character="Self" />)"},
    {"creator unset", u"CreatorMetaData", metadataAlone<CreatorMetaData>,
     R"(<CreatorMetaData objectID="-1" name="" role="" character="" />)"},
    {"creator tool", u"CreatorToolMetaData",
     [](PemuMediaManager& root) { unset(make<CreatorToolMetaData>(metaData(root))).setText(u"tool"); },
     R"(<CreatorToolMetaData objectID="-1" text="tool" />)"},
    {"encoder name", u"EncoderNameMetaData", metadataAlone<EncoderNameMetaData>,
     R"(<EncoderNameMetaData objectID="-1" text="" />)"},
    {"encoder URI", u"EncoderURIMetaData", metadataAlone<EncoderURIMetaData>,
     R"(<EncoderURIMetaData objectID="-1" text="" />)"},
    {"file identifier", u"FileIDMetaData", metadataAlone<FileIDMetaData>,
     R"(<FileIDMetaData objectID="-1" text="" />)"},
    {"frame rate", u"FrameRateMetaData",
     [](PemuMediaManager& root) {
       // From here most rows combine an objectID of -1 with filled fields, which shows that
       // metadata children write -1 instead of leaving the ID out.
       FrameRateMetaData& node = unset(make<FrameRateMetaData>(metaData(root)));
       node.setTrackID(u"00dc");
       node.setRate(30000);
       node.setScale(1001);
     },
     R"(<FrameRateMetaData objectID="-1" trackID="00dc" rate="30000" scale="1001" />)"},
    {"frame types", u"FrameTypeMetaData",
     [](PemuMediaManager& root) {
       FrameTypeMetaData& node = unset(make<FrameTypeMetaData>(metaData(root)));
       node.setTrackID(u"00dc");
       node.setPass(1);
       node.setNumOfIFrames(10);
       node.setNumOfBFrames(20);
       node.setNumOfPFrames(30);
       // A count of -1 is written like any other number, so the attribute is not dropped for an
       // unknown value.
       node.setNumOfSFrames(-1);
     },
     R"(<FrameTypeMetaData objectID="-1" trackID="00dc" pass="1" numOfIFrames="10" numOfBFrames="20" )"
     R"(numOfPFrames="30" numOfSFrames="-1" />)"},
    {"genre", u"GenreMetaData", metadataAlone<GenreMetaData>, R"(<GenreMetaData objectID="-1" text="" />)"},
    {"input source", u"InputSourceMetaData",
     [](PemuMediaManager& root) {
       InputSourceMetaData& node = unset(make<InputSourceMetaData>(metaData(root)));
       node.setTrackID(u"00dc");
       node.setText(u"DV tape");
     },
     R"(<InputSourceMetaData objectID="-1" trackID="00dc" text="DV tape" />)"},
    {"pixel aspect ratio", u"PixelAspectRatioMetaData",
     [](PemuMediaManager& root) {
       PixelAspectRatioMetaData& node = unset(make<PixelAspectRatioMetaData>(metaData(root)));
       node.setTrackID(u"00dc");
       // Width is set first but height is written first. With 16 and 15 the expected order is
       // height 15, then width 16.
       node.setWidth(16);
       node.setHeight(15);
     },
     R"(<PixelAspectRatioMetaData objectID="-1" trackID="00dc" height="15" width="16" />)"},
    {"publisher", u"PublisherMetaData", metadataAlone<PublisherMetaData>,
     R"(<PublisherMetaData objectID="-1" text="" />)"},
    {"quantizer", u"QuantizerMetaData",
     [](PemuMediaManager& root) {
       QuantizerMetaData& node = unset(make<QuantizerMetaData>(metaData(root)));
       // Includes 65535, the largest value of the 16-bit type, which must be printed unsigned and
       // not as -1.
       const uint16_t values[] = {2, 3, 65535};
       node.setTrackID(u"00dc");
       // The second argument is the number of values and has to match the array above.
       node.setDistribution(values, 3);
       // Set on purpose although the expected line has no pass attribute: the writer leaves this
       // field out for quantizers.
       node.setPass(2);
     },
     R"(<QuantizerMetaData objectID="-1" trackID="00dc" quantizerDistribution="2, 3, 65535" />)"},
    {"quantizer without values", u"QuantizerMetaData", metadataAlone<QuantizerMetaData>,
     R"(<QuantizerMetaData objectID="-1" trackID="" quantizerDistribution="" />)"},
    {"rights", u"RightsMetaData",
     [](PemuMediaManager& root) {
       // Rights and title metadata have the same shape, a text followed by its language.
       RightsMetaData& node = unset(make<RightsMetaData>(metaData(root)));
       node.setText(u"All rights");
       node.setLanguage(u"en");
     },
     R"(<RightsMetaData objectID="-1" text="All rights" language="en" />)"},
    {"runtime", u"RuntimeMetaData",
     [](PemuMediaManager& root) {
       RuntimeMetaData& node = unset(make<RuntimeMetaData>(metaData(root)));
       // The track is conditional for this kind: the row without one has no trackID attribute,
       // while a quantizer without a track writes it empty.
       node.setTrackID(u"00dc");
       // The class default is 0, as the next row shows. That is different from the -1 the reader
       // stores when the attribute is missing from a document.
       node.setLength(60);
     },
     R"(<RuntimeMetaData objectID="-1" trackID="00dc" length="60" />)"},
    {"runtime without track", u"RuntimeMetaData", metadataAlone<RuntimeMetaData>,
     R"(<RuntimeMetaData objectID="-1" length="0" />)"},
    {"title metadata", u"TitleMetaData",
     [](PemuMediaManager& root) {
       TitleMetaData& node = unset(make<TitleMetaData>(metaData(root)));
       node.setText(u"Film");
       node.setLanguage(u"de");
     },
     R"(<TitleMetaData objectID="-1" text="Film" language="de" />)"},
    {"type", u"TypeMetaData", metadataAlone<TypeMetaData>, R"(<TypeMetaData objectID="-1" text="" />)"},
    {"video resolution", u"VideoResolutionMetaData",
     [](PemuMediaManager& root) {
       VideoResolutionMetaData& node = unset(make<VideoResolutionMetaData>(metaData(root)));
       node.setTrackID(u"00dc");
       // Like the pixel aspect ratio, the resolution is written height first, whichever setter
       // runs first.
       node.setWidth(720);
       node.setHeight(576);
     },
     R"(<VideoResolutionMetaData objectID="-1" trackID="00dc" height="576" width="720" />)"},
};

// Builds, writes and compares each row of the table. A new element kind or attribute is covered by
// adding a row, without touching this loop.
TEST(ProjectXmlStartTag, EveryElementKindIsWrittenWithItsNamesOrderAndConditions) {
  for (const StartTagCase& row : kCases) {
    // Adds the row's label to any failure inside this pass, which is needed because the set and
    // unset rows of a kind would otherwise be hard to tell apart.
    SCOPED_TRACE(row.label);
    // A fresh root for each row keeps elements of earlier rows out of the text; startTag takes the
    // first match and would otherwise return an old one.
    const auto root = makeRoot<PemuMediaManager>();
    row.build(*root);
    // EXPECT lets the loop go on after a mismatch, so one run reports all the rows that differ.
    EXPECT_EQ(startTag(*root, row.kind), row.expected);
  }
}

}  // namespace
