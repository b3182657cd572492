// The header menu: its menus, buttons, pictures and menu media built from a project; the search for its menu
// list in a muxed file; and the generator building it with the real muxing library.

#include "muxer/header_menu.h"
#include "avi/avi_reader.h"
#include "muxer/node_walk.h"
#include "project/menu_chunk.h"
#include "project/menu_nodes.h"
#include "support/exceptions.h"
#include "support/log_manager.h"
#include "tests/common/avi_records_builder.h"
#include "tests/common/riff_builder.h"
#include "tests/muxer/generator_fixture.h"
#include "tests/muxer/member_fixtures.h"
#include "tests/project/project_xml_support.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using avitest::Bytes;
using gentest::chapterXml;
using gentest::lookupXml;
using gentest::projectXml;
using gentest::sourceXml;
using gentest::titleXml;
using gentest::trackXml;

std::string utf8(std::u16string_view text) { return project_xml_test::utf8(text); }

// The direct children of the node that are of class T.
template <class T>
std::vector<T*> childrenOf(const MenuNode& node) {
  // The children are picked by type name and then cast. A child that has the name but not the
  // class would come out as a null pointer, so the length of the result counts names, not
  // successful casts.
  std::vector<T*> children;
  for (MenuNode* child : node.getChildrenByType(T::kTypeName)) children.push_back(dynamic_cast<T*>(child));
  return children;
}

// What a button does when chosen: "play <media>/<title>" or "menu <menu>", by objectID.
std::string selectActionOf(const MenuNode& tree, const ButtonMenu& button) {
  // The cast lifts const just for the lookup; this helper changes nothing in the tree. An action
  // that isn't found, has no child or has several gives "?", so a wrongly built menu shows up as a
  // text mismatch in the test and not as a crash.
  const MenuNode* action = const_cast<MenuNode&>(tree).findByObjectID(button.getSelectAction());
  if (!action || action->getChildCount() != 1) return "?";
  if (const auto* play = dynamic_cast<const PlayAction*>(action->getChild(0))) {
    return "play " + std::to_string(play->getMediaObjectID()) + "/" + std::to_string(play->getTitleID());
  }
  if (const auto* transition = dynamic_cast<const MenuTransitionAction*>(action->getChild(0))) {
    return "menu " + std::to_string(transition->getMenuID());
  }
  return "?";
}

// A menu's exit action has the same form as a button's select action. A temporary button outside
// the tree carries its objectID, so that selectActionOf() can describe both in the same words; the
// action itself is still looked up in the tree.
std::string exitActionOf(const MenuNode& tree, const PemuMediaMenu& menu) {
  ButtonMenu stand;
  stand.setSelectAction(menu.getExitAction());
  return selectActionOf(tree, stand);
}

// The button's rectangle as "left,top widthxheight".
std::string placeOf(const ButtonMenu& button) {
  // Exactly one rectangle is expected. None or several give "?", which matches no expected place.
  const std::vector<MenuRectangle*> rectangles = childrenOf<MenuRectangle>(button);
  if (rectangles.size() != 1) return "?";
  const MenuRectangle& r = *rectangles.front();
  return std::to_string(r.getLeft()) + "," + std::to_string(r.getTop()) + " " + std::to_string(r.getWidth()) + "x" +
         std::to_string(r.getHeight());
}

// The button's overlay track as "<trackID> <first>-<end>".
std::string overlayOf(const MenuNode& tree, const ButtonMenu& button) {
  // The cast gives null both for an unknown objectID and for a node that is no track, so both end
  // as "?". A button showing picture 13 of stream 1 reads "01sb 13-14": the end is one past the
  // picture.
  const auto* track =
      dynamic_cast<const MediaTrack*>(const_cast<MenuNode&>(tree).findByObjectID(button.getOverlayID()));
  if (!track) return "?";
  return utf8(track->getTrackID()) + " " + std::to_string(track->getStartFrame()) + "-" +
         std::to_string(track->getEndFrame());
}

// A project whose titles are read from "p.xml", and its header menu built over "menu.avi" and read back.
class HeaderMenuBuild : public GeneratorFixture {
 protected:
  // The three files are copies of one video under different names. Projects can thus name a menu
  // video and two features, and the tests can tell them apart by location.
  void SetUp() override {
    copyData("avi/video_only.avi", "menu.avi");
    copyData("avi/video_only.avi", "f1.avi");
    copyData("avi/video_only.avi", "f2.avi");
  }

  // Builds the header menu of the project text; gives the tree written, or null when the build failed, with
  // what it printed in out_ and the failure in failure_.
  std::unique_ptr<MenuNode> build(const std::string& project) {
    // The project goes through the parser, the header menu is written to "header.xml", and that
    // file is parsed again. Tests therefore look at what was really written and not at a tree left
    // in memory.
    writeProject(project);
    std::unique_ptr<MenuNode> root = generator_.parseProjectXml(u"p.xml");
    EXPECT_TRUE(root);
    // EXPECT_TRUE records the failure but goes on, and the fatal ASSERT macros can't be used in a
    // function that returns a value. The explicit return keeps the null root from being
    // dereferenced below.
    if (!root) return nullptr;
    ::testing::internal::CaptureStdout();
    // Each build overwrites failure_, so a test that builds several times in a loop sees the
    // outcome of the latest one. The exception is turned into text here, which lets the capture
    // below end in either case.
    failure_ = project_xml_test::pemuError([&] {
      HeaderMenu(generator_.projectWriter(), generator_.muxingLibraryFolder())
          .writeHeaderMenu(u"header.xml", *root, u"menu.avi", u"");
    });
    out_ = ::testing::internal::GetCapturedStdout();
    if (failure_) return nullptr;
    return generator_.parseProjectXml(u"header.xml");
  }

  // A title of `chapters` chapters over "f2.avi", named by lookup 960, chapter k by lookup 1000 + 3 k.
  static std::string chapteredTitle(int chapters) {
    // The title takes the objectIDs 40 and 41, and chapter k takes 100 + 2 k for itself and 101 +
    // 2 k for its track. Twelve chapters thus use 100 to 123, clear of the lookups from 950 on.
    // All chapters share the one source, 41.
    std::string children = sourceXml(41, "featureAvi", "f2.avi");
    for (int k = 0; k < chapters; ++k) {
      children += chapterXml(100 + 2 * k, trackXml(101 + 2 * k, 41, "video", "00dc"), 1000 + 3 * k);
    }
    return titleXml(40, children, "none", "none", 960);
  }
  static std::string chapterLookups(int chapters) {
    std::string lookups;
    for (int k = 0; k < chapters; ++k) {
      // Lookups are three apart because each takes its own objectID and one for each of its two
      // translations. Chapter 0 uses 1000 to 1002 and chapter 11 uses 1033 to 1035.
      // chapteredTitle() counts in the same way and must change together with this.
      lookups += lookupXml(1000 + 3 * k,
                           {{"en", "Chapter " + std::to_string(k + 1)}, {"fr", "Chapitre " + std::to_string(k + 1)}});
    }
    return lookups;
  }

  // Holds nullopt after a build that raised no PemuException.
  std::optional<std::string> failure_;
};

// Where the pictures of one menu lie in the picture file, and what the menus look like in one language.
struct LanguageCase {
  std::string code;
  std::vector<std::string> titleTexts;
  std::string chapterWord;
  std::string returnWord;
  // Pictures are numbered through the whole file, language after language. With twelve chapters a
  // language takes 13 for its chapter menu and 2 for its main menu, so the first begins at 0 and
  // the second at 15.
  int firstPicture;
};

// Title 20 has no chapters and should play at once from the main menu. Title 40 has twelve, enough
// to fill one column of ten and begin a second. Together they cover both kinds of main menu button
// and the moves between columns.
TEST_F(HeaderMenuBuild, TwoTitlesInTwoLanguages) {
  const std::string project = projectXml(
      titleXml(20, sourceXml(21, "featureAvi", "f1.avi") + trackXml(22, 21, "video", "00dc"), "none", "none", 950) +
          chapteredTitle(12),
      false, "",
      lookupXml(950, {{"en", "First film"}, {"fr", "Premier film"}}) +
          lookupXml(960, {{"en", "Second film"}, {"fr", "Deuxième film"}}) + chapterLookups(12));
  const std::unique_ptr<MenuNode> header = build(project);
  ASSERT_TRUE(header) << failure_.value_or("");

  // The pictures went into one file, muxed over the menu video, which the menu source names from then on.
  EXPECT_EQ(runs(),
            std::vector<std::string>{"-o headMenu.avi --remux menu.avi -b headMenuSubtitle.avi -m 1 -U 1 -W 1"});
  // The picture file is opened to count what was really written to it, independently of the frame
  // numbers the tracks name. The count must be 30: two languages with 13 chapter menu pictures and
  // 2 main menu pictures each.
  AviReader* pictures = aviin_open(folder_.file("headMenuSubtitle.avi"), 0);
  ASSERT_TRUE(pictures);
  AviVideoFormat format{};
  uint32_t pictureCount = 0;
  aviin_get_bitmap_subtitle_format(pictures, 0, &format, &pictureCount);
  aviin_close(pictures);
  EXPECT_EQ(pictureCount, 30u);
  const std::vector<MediaSource*> menuSources = descendantsOf<MediaSource>(*descendantsOf<MenuTracks>(*header)[0]);
  ASSERT_EQ(menuSources.size(), 1u);
  EXPECT_EQ(menuSources[0]->getLocation(), u"headMenu.avi");
  EXPECT_EQ(menuSources[0]->getMediaType(), u"menuAvi");

  const std::vector<Title*> titles = descendantsOf<Title>(*header);
  ASSERT_EQ(titles.size(), 2u);
  const std::vector<Chapter*> chapters = descendantsOf<Chapter>(*titles[1]);
  ASSERT_EQ(chapters.size(), 12u);
  const std::vector<LanguageMenus*> languages = childrenOf<LanguageMenus>(*header);
  ASSERT_EQ(languages.size(), 2u);
  const auto& root = static_cast<const PemuMediaManager&>(*header);
  // The root starts at the group of menus for the first language, and that group in turn starts at
  // its main menu. Playback thus reaches the main menu through two references, and the second is
  // checked for each language below.
  EXPECT_EQ(root.getStartingMenuID(), languages[0]->getObjectID());
  EXPECT_EQ(root.getDefaultMenuLanguage(), u"en");

  const LanguageCase cases[] = {{"en", {"First film", "Second film"}, "Chapter ", "Return", 0},
                                {"fr", {"Premier film", "Deuxième film"}, "Chapitre ", "retour", 15}};
  for (size_t l = 0; l < 2; ++l) {
    const LanguageCase& c = cases[l];
    const LanguageMenus& language = *languages[l];
    EXPECT_EQ(utf8(language.getLanguageCode()), c.code);
    const std::vector<PemuMediaMenu*> menus = childrenOf<PemuMediaMenu>(language);
    ASSERT_EQ(menus.size(), 2u) << c.code;
    // In the tree the main menu comes before the chapter menu, while in the picture file the order
    // is reversed. That is why the main menu's overlays start at firstPicture + 13.
    const PemuMediaMenu& main = *menus[0];
    const PemuMediaMenu& chapterMenu = *menus[1];
    EXPECT_EQ(language.getStartingMenuID(), main.getObjectID());

    // The main menu: one button per title; the title with chapters leads to its chapter menu.
    EXPECT_EQ(main.getMenuType(), u"other");
    const std::vector<ButtonMenu*> titleButtons = childrenOf<ButtonMenu>(main);
    ASSERT_EQ(titleButtons.size(), 2u);
    EXPECT_EQ(main.getStartingMenuItemID(), titleButtons[0]->getObjectID());
    // Leaving a menu leads back to that same menu, and the chapter menu is held to the same rule
    // further down.
    EXPECT_EQ(exitActionOf(*header, main), "menu " + std::to_string(main.getObjectID()));
    const std::string firstTitle = std::to_string(titles[0]->getObjectID());
    // Text, place, action and overlay are joined into one string, so a mismatch shows the whole
    // button. In English the first title must read "First film 50,50 200x20 play", its objectID
    // twice, then "01sb 13-14"; in French its picture is 15 + 13, giving 28-29. A title played
    // from its start is both the media object and the title of the action.
    const std::vector<std::string> expected = {
        c.titleTexts[0] + " 50,50 200x20 play " + firstTitle + "/" + firstTitle + " 01sb " +
            std::to_string(c.firstPicture + 13) + "-" + std::to_string(c.firstPicture + 14),
        c.titleTexts[1] + " 50,70 200x20 menu " + std::to_string(chapterMenu.getObjectID()) + " 01sb " +
            std::to_string(c.firstPicture + 14) + "-" + std::to_string(c.firstPicture + 15)};
    for (size_t b = 0; b < 2; ++b) {
      const ButtonMenu& button = *titleButtons[b];
      EXPECT_EQ(utf8(button.getText()) + " " + placeOf(button) + " " + selectActionOf(*header, button) + " " +
                    overlayOf(*header, button),
                expected[b])
          << c.code;
    }
    EXPECT_EQ(titleButtons[0]->getDownAction(), titleButtons[1]->getObjectID());
    EXPECT_EQ(titleButtons[1]->getUpAction(), titleButtons[0]->getObjectID());
    // A button without a neighbour in a direction has -1 there. The list does not wrap round at
    // its ends, and two titles fit in one column, so there is nothing to the right.
    EXPECT_EQ(titleButtons[0]->getUpAction(), -1);
    EXPECT_EQ(titleButtons[1]->getDownAction(), -1);
    EXPECT_EQ(titleButtons[0]->getRightAction(), -1);

    // The chapter menu: twelve chapters in columns of ten, then the return button; its pictures come first.
    const std::vector<ButtonMenu*> buttons = childrenOf<ButtonMenu>(chapterMenu);
    ASSERT_EQ(buttons.size(), 13u);
    EXPECT_EQ(chapterMenu.getStartingMenuItemID(), buttons[0]->getObjectID());
    EXPECT_EQ(exitActionOf(*header, chapterMenu), "menu " + std::to_string(chapterMenu.getObjectID()));
    const std::string secondTitle = std::to_string(titles[1]->getObjectID());
    // Index 12 is the return button, placed as if it were a thirteenth chapter. Rows are 20 apart
    // and start again at 50 in the second column: index 9 lies at 50,230, index 10 at 200,50 and
    // index 12 at 200,90.
    for (size_t k = 0; k < 13; ++k) {
      const bool isReturn = k == 12;
      const std::string place =
          k < 10 ? "50," + std::to_string(50 + 20 * k) : "200," + std::to_string(50 + 20 * (k - 10));
      // A chapter button plays the chapter as media object within the second title, while the
      // return button leads to the main menu of the same language. A link into the other
      // language's menus would fail here, because the objectIDs differ.
      const std::string action = isReturn ? "menu " + std::to_string(main.getObjectID())
                                          : "play " + std::to_string(chapters[k]->getObjectID()) + "/" + secondTitle;
      // For the English return button this gives 12-13, just before the main menu's first picture
      // 13. The French chapter menu runs from 15 to 27.
      const std::string picture = std::to_string(c.firstPicture + static_cast<int>(k));
      EXPECT_EQ(utf8(buttons[k]->getText()) + " " + placeOf(*buttons[k]) + " " + selectActionOf(*header, *buttons[k]) +
                    " " + overlayOf(*header, *buttons[k]),
                (isReturn ? c.returnWord : c.chapterWord + std::to_string(k + 1)) + " " + place + " 200x20 " + action +
                    " 01sb " + picture + "-" + std::to_string(c.firstPicture + static_cast<int>(k) + 1))
          << c.code << " " << k;
    }
    // Up and down through the list, left and right by ten.
    EXPECT_EQ(buttons[0]->getRightAction(), buttons[10]->getObjectID());
    EXPECT_EQ(buttons[10]->getLeftAction(), buttons[0]->getObjectID());
    // Button 2 reaches the return button because 2 + 10 = 12 is still in the list. Button 3 would
    // need index 13, which does not exist, so it has no right neighbour.
    EXPECT_EQ(buttons[2]->getRightAction(), buttons[12]->getObjectID());
    EXPECT_EQ(buttons[3]->getRightAction(), -1);
    EXPECT_EQ(buttons[9]->getLeftAction(), -1);
    EXPECT_EQ(buttons[0]->getUpAction(), -1);
    // Moving up and down follows the list order, and the return button takes part in it: it is
    // reached from chapter 11 by index and ends the list.
    EXPECT_EQ(buttons[5]->getUpAction(), buttons[4]->getObjectID());
    EXPECT_EQ(buttons[5]->getDownAction(), buttons[6]->getObjectID());
    EXPECT_EQ(buttons[12]->getUpAction(), buttons[11]->getObjectID());
    EXPECT_EQ(buttons[12]->getDownAction(), -1);
  }
}

TEST_F(HeaderMenuBuild, ReturnButtonFollowsTheLastChapter) {
  // After a full column the return button heads the next one.
  const std::pair<int, std::string> cases[] = {{9, "50,230 200x20"}, {10, "200,50 200x20"}, {11, "200,70 200x20"}};
  // With 9 chapters the return button has index 9 and takes the last row of the first column, 50 +
  // 9 * 20 = 230. With 10 it has index 10 and opens the second column, and with 11 it lies one row
  // further down.
  for (const auto& [count, place] : cases) {
    const std::unique_ptr<MenuNode> header =
        build(projectXml(chapteredTitle(count), false, "", lookupXml(960, {{"en", "Film"}}) + chapterLookups(count)));
    ASSERT_TRUE(header) << failure_.value_or("");
    // Menu 0 is the main menu and menu 1 the chapter menu of the first language, so the last
    // button here is the return button. The count is checked first, since back() needs a list that
    // isn't empty.
    const std::vector<ButtonMenu*> buttons = childrenOf<ButtonMenu>(*descendantsOf<PemuMediaMenu>(*header)[1]);
    ASSERT_EQ(buttons.size(), static_cast<size_t>(count + 1));
    EXPECT_EQ(utf8(buttons.back()->getText()), "Return");
    EXPECT_EQ(placeOf(*buttons.back()), place) << count;
  }
}

// The languages are those of the first title's lookup, English and Spanish here, and the second
// title has no Spanish text. Its button must stay in the Spanish menu with an empty text, so that
// the title can still be chosen there.
TEST_F(HeaderMenuBuild, TitleWithoutTextInALanguageGetsAnEmptyButton) {
  const std::unique_ptr<MenuNode> header = build(projectXml(
      titleXml(20, sourceXml(21, "featureAvi", "f1.avi") + trackXml(22, 21, "video", "00dc"), "none", "none", 950) +
          titleXml(40, sourceXml(41, "featureAvi", "f2.avi") + trackXml(42, 41, "video", "00dc"), "none", "none", 960),
      false, "", lookupXml(950, {{"en", "First"}, {"es", "Primera"}}) + lookupXml(960, {{"en", "Second"}})));
  ASSERT_TRUE(header) << failure_.value_or("");
  const std::vector<PemuMediaMenu*> menus = descendantsOf<PemuMediaMenu>(*header);
  // Neither title has chapters, so each language has a main menu and nothing else: two menus with
  // two buttons each.
  ASSERT_EQ(menus.size(), 2u);
  std::vector<std::string> texts;
  for (const PemuMediaMenu* menu : menus) {
    for (const ButtonMenu* button : childrenOf<ButtonMenu>(*menu)) texts.push_back(utf8(button->getText()));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"First", "Second", "Primera", ""}));
}

// Lookup 950 exists but holds no translation, which is different from a lookup that can't be
// found: the build succeeds. With no pictures to add nothing is muxed, so the menu source must go
// on naming "menu.avi" and not a file that was never made.
TEST_F(HeaderMenuBuild, NoLanguageMeansNoMenusAndNoMux) {
  const std::unique_ptr<MenuNode> header = build(projectXml(
      titleXml(20, sourceXml(21, "featureAvi", "f1.avi") + trackXml(22, 21, "video", "00dc"), "none", "none", 950),
      false, "", lookupXml(950, {})));
  ASSERT_TRUE(header) << failure_.value_or("");
  EXPECT_TRUE(descendantsOf<PemuMediaMenu>(*header).empty());
  EXPECT_TRUE(runs().empty());
  EXPECT_EQ(descendantsOf<MediaSource>(*descendantsOf<MenuTracks>(*header)[0])[0]->getLocation(), u"menu.avi");
}

TEST_F(HeaderMenuBuild, CopiedTracksNameTheCopiesOfTheirSources) {
  // Sources are mapped title by title: a track naming a source of another title names none in the copy (the
  // writer leaves the unset reference out), where the copied tree then fails validation.
  const std::string video = sourceXml(21, "featureAvi", "f1.avi") + trackXml(22, 21, "video", "00dc");
  // Track 42 lies in title 40 but names source 21, which belongs to title 20. The three tracks of
  // title 20 name their own source and serve as the contrast.
  const std::unique_ptr<MenuNode> header =
      build(projectXml(titleXml(20, video + trackXml(23, 21, "audio", "01wb") + trackXml(24, 21, "subtitle", "02sb")) +
                       titleXml(40, sourceXml(41, "featureAvi", "f2.avi") + trackXml(42, 21, "video", "00dc"))));
  ASSERT_FALSE(header);
  EXPECT_EQ(failure_, "See: header.xml.log for errors");
  LogManager::instance().flush();
  LogManager::instance().toggleLogger();
  // The tree that failed validation is read from the ".bad.xml" file beside the intended one,
  // which allows a look at the references that made it fail.
  std::unique_ptr<MenuNode> copied = generator_.parseProjectXml(u"header.xml.bad.xml");
  ASSERT_TRUE(copied);
  const std::vector<Title*> titles = descendantsOf<Title>(*copied);
  ASSERT_EQ(titles.size(), 2u);
  const std::vector<MediaSource*> firstSources = childrenOf<MediaSource>(*titles[0]);
  const std::vector<MediaTrack*> firstTracks = childrenOf<MediaTrack>(*titles[0]);
  ASSERT_EQ(firstTracks.size(), 3u);
  // The copies may have new objectIDs, so a track is compared with its copied source and not with
  // the number 21 from the project text.
  for (const MediaTrack* track : firstTracks) EXPECT_EQ(track->getMediaSourceID(), firstSources[0]->getObjectID());
  // The title's audio track becomes its default; both keep a translation.
  EXPECT_EQ(titles[0]->getDefaultAudioTrack(), u"01wb");
  // The value -1 marks a reference that is not set. The numbers of the new lookups don't matter
  // here, just that the audio and the subtitle track each have one.
  EXPECT_NE(firstTracks[1]->getTranslationLookupID(), -1);
  EXPECT_NE(firstTracks[2]->getTranslationLookupID(), -1);
  EXPECT_EQ(childrenOf<MediaTrack>(*titles[1])[0]->getMediaSourceID(), -1);
}

TEST_F(HeaderMenuBuild, ProjectFaultsStopTheBuild) {
  const std::string video = sourceXml(21, "featureAvi", "f1.avi") + trackXml(22, 21, "video", "00dc");
  struct Case {
    const char* what;
    std::string project;
    std::string message;
    // What the build prints on standard output. The fault of a title in a title is both printed
    // and thrown; the other three are thrown without a line.
    std::string out;
  };
  // The lookups 999 and 998 are in no translation table, as projectXml() writes just 901 here. The
  // chapter case leaves the title on 901, so that the build gets past the check of the first title
  // and fails at the chapter.
  const Case cases[] = {
      {"no title", projectXml(""), "HeaderMenu::writeHeaderMenu the project has no Title", ""},
      {"no lookup of the first title", projectXml(titleXml(20, video, "none", "none", 999)),
       "HeaderMenu::writeHeaderMenu the first Title has no TranslationLookup in the project's translation table", ""},
      {"a chapter's lookup is missing",
       projectXml(titleXml(
           20, sourceXml(21, "featureAvi", "f1.avi") + chapterXml(23, trackXml(22, 21, "video", "00dc"), 998))),
       "HeaderMenu::writeHeaderMenu no TranslationLookup 998 in the project's translation table", ""},
      {"a title in a title", projectXml(titleXml(20, video + titleXml(30, video))),
       "HeaderMenu::writeHeaderMenu Unhandled child in Title : Title",
       "HeaderMenu::writeHeaderMenu Unhandled child in Title : Title\n"},
  };
  // All cases share one scratch folder. The checks for recorded runs and for a left-over picture
  // file stand inside the loop, so that the case which caused them is named.
  for (const Case& c : cases) {
    EXPECT_FALSE(build(c.project)) << c.what;
    EXPECT_EQ(failure_, c.message) << c.what;
    EXPECT_EQ(out_, c.out) << c.what;
    EXPECT_TRUE(runs().empty()) << c.what;
    // A fault found after the picture file was begun leaves no unfinished picture file behind.
    EXPECT_FALSE(fs::exists(folder_.file("headMenuSubtitle.avi"))) << c.what;
  }
}

// The menu media of one menu over a menu video of one video and two audio streams.
TEST_F(HeaderMenuBuild, MenuMediaOfAVideoWithTwoAudioStreams) {
  // The clip's streams are numbered from 0: the video is 00, the two audio streams are 01 and 02,
  // and the pictures muxed in behind them become 03. The expected track IDs below follow from
  // this.
  membertest::Clip clip;
  clip.audio = {avitest::WaveFormatFields{}, avitest::WaveFormatFields{}};
  ASSERT_TRUE(avitest::writeFile(folder_.file("two-audio.avi"), avitest::buildAvi(membertest::clipLayout(clip))));

  // The tree is built by hand, with just what createMenuMedia() works on: a language with one menu
  // of two buttons, the menu tracks under the media node, and a translation table beside them. The
  // root owns the nodes hung under it, so the references stay valid as long as root does.
  MenuGeneratorFactory factory;
  std::unique_ptr<MenuNode> root(factory.create(PemuMediaManager::kTypeName, nullptr));
  auto& language = static_cast<LanguageMenus&>(*factory.create(LanguageMenus::kTypeName, root.get()));
  language.setLanguageCode(u"de");
  auto& menuTracks =
      static_cast<MenuTracks&>(*factory.create(MenuTracks::kTypeName, factory.create(Media::kTypeName, root.get())));
  auto& table = *factory.create(TranslationTable::kTypeName, root.get());
  auto& menu = static_cast<PemuMediaMenu&>(*factory.create(PemuMediaMenu::kTypeName, &language));
  auto& first = static_cast<ButtonMenu&>(*factory.create(ButtonMenu::kTypeName, &menu));
  auto& second = static_cast<ButtonMenu&>(*factory.create(ButtonMenu::kTypeName, &menu));
  int32_t width = 0, height = 0;
  // Width and height start at 0 and are filled in from the video file, so the two checks after
  // this show that the file was really read.
  MediaSource& source = *addMenuAviSource(factory, u"two-audio.avi", &menuTracks, width, height);
  EXPECT_EQ(width, 176);
  EXPECT_EQ(height, 144);

  // The 5 is the number of the menu's first picture in the shared picture file. The two buttons
  // must therefore get the overlays 5-6 and 6-7, and not 0-1 and 1-2.
  HeaderMenu(generator_.projectWriter(), generator_.muxingLibraryFolder())
      .createMenuMedia(source, menuTracks, menu, 5, 2);
  // Kept: the source, the background video, the first audio track, one overlay per button after the two audio
  // streams (the pictures are the muxed file's fourth stream).
  const std::vector<MediaTrack*> tracks = childrenOf<MediaTrack>(menuTracks);
  ASSERT_EQ(tracks.size(), 4u);
  std::vector<std::string> described;
  for (const MediaTrack* track : tracks) {
    described.push_back(utf8(track->getType()) + " " + utf8(track->getTrackID()) + " " +
                        std::to_string(track->getStartFrame()) + "-" + std::to_string(track->getEndFrame()) + " " +
                        utf8(track->getLanguageCode()));
  }
  // Start and end are joined by a hyphen, so "0--1" reads as start 0 and end -1: the audio track
  // has no end frame. The blank at the end of the video and subtitle entries comes from their
  // empty language code.
  EXPECT_EQ(described, (std::vector<std::string>{"video 00dc 0-249 ", "audio 01wb 0--1 de", "subtitle 03sb 5-6 ",
                                                 "subtitle 03sb 6-7 "}));
  for (const MediaTrack* track : tracks) EXPECT_EQ(track->getMediaSourceID(), source.getObjectID());
  // The menu and its buttons must point at the tracks just listed, in the same order: the video,
  // the audio, then one overlay for each button.
  EXPECT_EQ(menu.getBackgroundVideoID(), tracks[0]->getObjectID());
  EXPECT_EQ(menu.getBackgroundAudioID(), tracks[1]->getObjectID());
  EXPECT_EQ(first.getOverlayID(), tracks[2]->getObjectID());
  EXPECT_EQ(second.getOverlayID(), tracks[3]->getObjectID());
  // Every audio stream is named in the menu's language, the kept one by the first of the names.
  std::vector<std::string> names;
  for (const TranslationLookup* lookup : childrenOf<TranslationLookup>(table)) {
    for (const Translation* translation : childrenOf<Translation>(*lookup)) {
      names.push_back(utf8(translation->getLanguageCode()) + " " + utf8(translation->getValue()));
    }
  }
  // Both audio streams get a name, although just the first is kept as a track. They are numbered
  // from 0 among the audio streams, not by their stream number in the file.
  EXPECT_EQ(names, (std::vector<std::string>{"de Audio 0", "de Audio 1"}));
  EXPECT_EQ(tracks[1]->getTranslationLookupID(), childrenOf<TranslationLookup>(table)[0]->getObjectID());

  // Without a translation table beside the menus there is nowhere to name the audio streams.
  root->removeChild(&table);
  delete &table;
  EXPECT_EQ(project_xml_test::pemuError([&] {
              HeaderMenu(generator_.projectWriter(), generator_.muxingLibraryFolder())
                  .createMenuMedia(source, menuTracks, menu, 0, 1);
            }),
            "HeaderMenu::createMenuMedia() there is no  translationTable defined.");
}

TEST_F(HeaderMenuBuild, MenuMuxFailuresAreReportedAndThrown) {
  struct Case {
    std::string libraryFolder;
    const char* result;
    std::string message;
  };
  // The cases fail one step later each time: the scratch folder holds no library at all, the
  // entryless one lacks the function, and the recording one is called and returns the result 4.
  const Case cases[] = {
      {folder_.path(), "", "Could not locate Joindle.dll, please ensure that it's in your path"},
      {gentest::kEntrylessLibrary, "", "Could not locate function joindle in Joindle.dll must have a version problem?"},
      {gentest::kRecordingLibrary, "4",
       "Joindle failed with result 4 for file : out.avi (the recording library fails as asked)"},
  };
  for (const Case& c : cases) {
    generator_.setMuxingLibraryFolder(c.libraryFolder);
    // The variable is set for one pass of the loop and removed at its end, so a result asked for
    // in one case can't reach the next.
    gentest::ScopedEnvironment result("JOINDLE_RESULT", c.result);
    ::testing::internal::CaptureStdout();
    const std::optional<std::string> message = project_xml_test::pemuError([&] {
      HeaderMenu(generator_.projectWriter(), generator_.muxingLibraryFolder())
          .muxInSubtitle("out.avi", "menu.avi", "s.avi");
    });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(message, c.message);
    // Just the end of the output is compared, so other lines may come before the failure message.
    // The same text must be both printed and thrown.
    EXPECT_TRUE(out.ends_with("HeaderMenu::muxInSubtitle failed: " + c.message + "\n")) << out;
    // The done flag must be set after a failure too, even when the library was never called, so
    // that code waiting for the end of the mux isn't left waiting.
    EXPECT_TRUE(headerMuxDone());
  }
}

// Of the five calls, 1 and 99 leave no count in the output. The count 100 and the message passed
// with step 150 share one line, and 150 itself is not printed. The end, 250, is reported although
// it is no multiple of one hundred.
TEST(HeaderMenuProgress, ReportsTheTotalEveryHundredStepsAndTheEnd) {
  // Fourteen backspaces go before each count, to move the cursor back over what a terminal already
  // shows. They are part of the exact output compared below.
  const std::string back(14, '\b');
  ::testing::internal::CaptureStdout();
  std::vector<int> results;
  std::vector<bool> done;
  for (const auto& [current, message] : std::vector<std::pair<int, const char*>>{
           {1, nullptr}, {99, nullptr}, {100, nullptr}, {150, "half way"}, {250, nullptr}}) {
    results.push_back(headerMuxProgress(nullptr, current, 250, message));
    done.push_back(headerMuxDone());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "total: 250\n" + back + "done : 100 status: half way\n" + back + "done : 250\n");
  // The callback gives back the step it was passed, in each call, whether it printed something or
  // not.
  EXPECT_EQ(results, (std::vector<int>{1, 99, 100, 150, 250}));
  EXPECT_EQ(done.back(), true);
}

// findMenuStart over files built byte by byte.
TEST(HeaderMenuSearch, FindsTheMenuListWhereverTheWalkLeads) {
  ScratchFolder folder;
  // A small menu chunk: the four letters, the length 4 with its lowest byte first, then four bytes
  // of content. The search must return the position of the letters "MENU", not that of the list
  // around them.
  const avitest::Bytes menu = avitest::bytesOf("MENU\x04\0\0\0tree");
  struct Case {
    const char* what;
    avitest::RiffBuilder file;
    uint64_t start;
    int64_t expected;  // -1: not found
  };
  // The builder is taken by value, so the menu list is added to a copy. Forms and lists that were
  // open remain open in the result, and each case closes them with its own end() calls.
  auto withMenu = [&](avitest::RiffBuilder b) {
    b.list("PMNU").raw(menu).end();
    return b;
  };
  std::vector<Case> cases;
  {
    // The header list holds no menu list and has to be stepped over by its size to reach the one
    // behind it.
    avitest::RiffBuilder b;
    b.riff("AVI ").list("hdrl").chunk("avih", avitest::Bytes(56, 0)).end();
    cases.push_back({"after the header list", withMenu(b).end(), 0, 0});
  }
  {
    // A list whose type is "AVI " is entered, not stepped over. Both chunks before the menu list
    // have three bytes of data and one pad byte; a walk that ignored the padding would read the
    // next chunk's name one byte too early.
    avitest::RiffBuilder b;
    b.riff("AVI ").list("AVI ").chunk("JUNK", "odd").chunk("abcd", avitest::Bytes(3, 1));
    cases.push_back(
        {"inside a list of the AVI kind, after odd chunks with their pad byte", withMenu(b).end().end(), 0, 0});
  }
  {
    // The menu list is there, but inside a "movi" list, which the walk doesn't enter. Finding it
    // would be wrong, so this case expects the failure.
    avitest::RiffBuilder b;
    b.riff("AVI ").list("movi").list("PMNU").raw(menu).end().end().end();
    cases.push_back({"inside another list: stepped over", b, 0, -1});
  }
  {
    avitest::RiffBuilder b;
    // The second end() closes the RIFF form, so the menu list added afterwards stands behind the
    // form at the level of the file, and it still has to be found.
    b.riff("AVI ").list("odd").raw(avitest::Bytes(1, 0)).end().raw(avitest::Bytes(1, 0)).end();
    cases.push_back({"a list of odd size, then its pad byte", withMenu(b), 0, 0});
  }
  {
    avitest::RiffBuilder b;
    // The first form is complete and has no menu list. The walk must go on to the next form and
    // not give up at the end of the first.
    b.riff("AVI ").chunk("JUNK", "ab").end();
    b.riff("AVI ");
    cases.push_back({"in the second RIFF form of the file", withMenu(b).end(), 0, 0});
  }
  {
    avitest::RiffBuilder b;
    // A list's size counts its four-byte type, so a size of 2 can't be right. The search must end
    // there as not found, even though a proper menu list follows.
    b.riff("AVI ").chunkWithSize("LIST", 2, avitest::bytesOf("xxxx"));
    cases.push_back({"a list too small to hold its type", withMenu(b).end(), 0, -1});
  }
  {
    avitest::RiffBuilder b;
    // The chunk claims 1000 bytes but has four, so stepping over it leads past the end of the
    // file. The menu list right behind those four bytes must not be reported.
    b.riff("AVI ").chunkWithSize("JUNK", 1000, avitest::Bytes(4, 0));
    cases.push_back({"a chunk that reaches past the end", withMenu(b).end(), 0, -1});
  }
  {
    avitest::RiffBuilder b;
    b.riff("AVI ").chunk("JUNK", "ab").end();
    cases.push_back({"no menu list", b, 0, -1});
  }
  for (Case& c : cases) {
    // Where the expected position lies: behind the "PMNU" type of the builder's menu list.
    const avitest::Bytes bytes = c.file.bytes();
    // An expected value of 0 stands for "found" and is replaced by the real position, taken from
    // the finished bytes. The cases thus need no offsets counted by hand, and the menu bytes occur
    // once in each file.
    if (c.expected == 0) {
      const auto at = std::search(bytes.begin(), bytes.end(), menu.begin(), menu.end());
      ASSERT_NE(at, bytes.end()) << c.what;
      c.expected = at - bytes.begin();
    }
    const std::string path = folder.file("f.avi");
    ASSERT_TRUE(avitest::writeFile(path, bytes));
    // When the search throws, the comparison inside never takes place and the message is checked
    // below. When it returns a position although none was expected, the comparison with -1 fails,
    // so both kinds of wrong result are noticed.
    const std::optional<std::string> failure = project_xml_test::pemuError(
        [&] { EXPECT_EQ(HeaderMenu::findMenuStart(project_xml_test::wide(path), c.start), c.expected) << c.what; });
    if (c.expected < 0) {
      EXPECT_EQ(failure, "HeaderMenu::findMenuStart( ..) Unable to find MENU node in : " + path) << c.what;
    } else {
      EXPECT_EQ(failure, std::nullopt) << c.what;
    }
  }
}

TEST(HeaderMenuSearch, StartsWhereItIsTold) {
  // Two titles with a menu list each: a search from the second title finds the second list.
  ScratchFolder folder;
  avitest::RiffBuilder b;
  b.riff("AVI ").list("PMNU").raw(avitest::bytesOf("MENU\0\0\0\0")).end().end();
  // The position is taken between the two forms, so it is where the second one begins.
  const size_t second = b.position();
  b.riff("AVI ").chunk("JUNK", "ab").list("PMNU").raw(avitest::bytesOf("MENU\0\0\0\0")).end().end();
  ASSERT_TRUE(avitest::writeFile(folder.file("f.avi"), b.bytes()));
  const std::u16string path = project_xml_test::wide(folder.file("f.avi"));
  // The RIFF header and the list header take 12 bytes each: a name, a size and a type. The menu
  // therefore starts at 24 in the first form. In the second a chunk of 8 + 2 bytes comes between
  // them, which makes 34 bytes from that form's start; the result still counts from the start of
  // the file.
  EXPECT_EQ(HeaderMenu::findMenuStart(path, 0), 24);
  EXPECT_EQ(HeaderMenu::findMenuStart(path, second), static_cast<int64_t>(second + 12 + 10 + 12));
}

// The generator given a header-menu video, with the real muxing library.
class HeaderMenuGenerator : public GeneratorFixture {
 protected:
  // "header-video.avi" is the video the tests pass for the header menu; the other files serve the
  // project itself. The last line replaces the recording library set by the base class, so these
  // tests produce real files and have no recorded runs to look at.
  void SetUp() override {
    fs::copy_file(PEMU_TEST_DATA_DIR "/project/example.xml", folder_.file("p.xml"));
    copyData("avi/video_only.avi", "menu.avi");
    copyData("avi/hh_lowrate.avi", "feature.avi");
    copyData("avi/video_only.avi", "header-video.avi");
    makeQuib("feature-en.quib");
    generator_.setMuxingLibraryFolder(PEMU_BIN_DIR);
  }

  // Does what generate() does, but passes a header-menu video, which generate() leaves empty. The
  // failure is taken as text first, so that the two captures can be ended and kept before it is
  // returned.
  std::optional<std::string> generateWithHeaderMenu(const std::u16string& video) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::optional<std::string> failure = project_xml_test::pemuError(
        [&] { generator_.createPemuMediaFile(u"p.xml", u"", u"out.pemu", video, nullptr, nullptr); });
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    return failure;
  }
};

TEST_F(HeaderMenuGenerator, RealLibraryMuxesThePatchedHeaderMenu) {
  ASSERT_EQ(generateWithHeaderMenu(u"header-video.avi"), std::nullopt) << err_ << out_;
  const Bytes output = avitest::readFile(folder_.file("out.pemu"));
  // The plain name works because the fixture has made the scratch folder the current one.
  const int64_t found = HeaderMenu::findMenuStart(u"out.pemu", 0);
  ASSERT_GT(found, 0);
  const auto position = static_cast<size_t>(found);
  // The header menu's list is inside the title's RIFF form; the project's own menu chunk follows that form. Both
  // trees were rewritten.
  const size_t firstForm = 8 + MenuChunkUtility::getU32LE(output.data() + 4);
  EXPECT_LT(position, firstForm);
  EXPECT_NE(out_.find("at MENU " + std::to_string(position) + "\n"), std::string::npos) << out_;
  EXPECT_NE(out_.find("at MENU " + std::to_string(firstForm + 24) + "\n"), std::string::npos) << out_;

  // The length handed to the parser is that of the whole chunk: its 8-byte head plus the content
  // size stored at position + 4.
  const std::unique_ptr<MenuNode> tree =
      MenuChunkUtility::parse(output.data() + position, 8 + MenuChunkUtility::getU32LE(output.data() + position + 4));
  // The example's title has one chapter and its name in English and German: a main menu and a chapter menu in
  // each language.
  EXPECT_EQ(descendantsOf<LanguageMenus>(*tree).size(), 2u);
  EXPECT_EQ(descendantsOf<PemuMediaMenu>(*tree).size(), 4u);
  // The title's own sources keep offset 0 in the header menu, whereas the menu video checked below
  // is given its real place in the output file.
  for (const MediaSource* source : descendantsOf<MediaSource>(*descendantsOf<Title>(*tree)[0])) {
    EXPECT_EQ(source->getOffset(), 0u);
  }
  // The menu video, muxed with its pictures, lies in the header menu's list, "MRIF" for its "RIFF".
  const MediaSource& menuVideo = *descendantsOf<MediaSource>(*descendantsOf<MenuTracks>(*tree)[0])[0];
  const Bytes muxed = avitest::readFile(folder_.file("headMenu.avi"));
  EXPECT_EQ(menuVideo.getSize(), muxed.size());
  // This check is fatal because the iterators below would otherwise run past the end of the output
  // when offset or size is wrong.
  ASSERT_LE(menuVideo.getOffset() + muxed.size(), output.size());
  EXPECT_EQ(std::string(output.begin() + static_cast<long>(menuVideo.getOffset()),
                        output.begin() + static_cast<long>(menuVideo.getOffset()) + 4),
            "MRIF");
  // The comparison starts at the fifth byte, since the first four differ on purpose. From there on
  // the embedded video must match the muxed file byte for byte.
  EXPECT_TRUE(
      std::equal(muxed.begin() + 4, muxed.end(), output.begin() + static_cast<long>(menuVideo.getOffset()) + 4));
  // The muxed menu video carries the six pictures (per language a chapter menu of two buttons and a main menu of
  // one) after its video.
  AviReader* reader = aviin_open(folder_.file("headMenu.avi"), 0);
  ASSERT_TRUE(reader);
  int32_t streams = 0, withData = 0, type = 0;
  // The muxed file must have two streams, the video as 0 and the pictures as 1, which is why the
  // calls that follow ask about track 1.
  aviin_get_summary(reader, &streams, &withData);
  aviin_get_track_type(reader, 1, &type);
  AviVideoFormat format{};
  uint32_t pictures = 0;
  aviin_get_bitmap_subtitle_format(reader, 1, &format, &pictures);
  aviin_close(reader);
  EXPECT_EQ(streams, 2);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(pictures, 6u);
}

TEST_F(HeaderMenuGenerator, FailedHeaderMenuFailsTheRun) {
  const std::string failure = "Check Log for errors: Unable to open file : gone.avi";
  // Just the beginning of the message is compared, so text after the file name is allowed.
  // value_or("") turns an unexpected success into an empty string, which fails the comparison and
  // doesn't throw.
  EXPECT_EQ(generateWithHeaderMenu(u"gone.avi").value_or("").substr(0, failure.size()), failure);
  // The reader's own line, then the title writer's and the generator's.
  EXPECT_TRUE(out_.starts_with("Failed to open file: gone.avi\nSkipping header chunk, see log\n" + failure)) << out_;
  EXPECT_TRUE(err_.starts_with("Unable to open file : gone.avi")) << err_;
  // A run that fails while making the header menu must leave no output file under the requested
  // name.
  EXPECT_FALSE(fs::exists(folder_.file("out.pemu")));
}

}  // namespace
