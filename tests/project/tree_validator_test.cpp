// The tree validator: the example project, its mutations, the structure walk, line order and the text cap, the
// reference, media and title checks.

#include "project/validate/menu_tree_validator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "project_xml_support.h"
#include "tests/common/program_run.h"
#include "tests/platform/test_folder.h"

using namespace project_xml_test;

namespace {

std::u16string exampleText() {
  // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty text
  // here, not an error, and the failure shows later when the text is used.
  std::ifstream in(std::string(PEMU_TEST_DATA_DIR) + "/project/example.xml", std::ios::binary);
  return wide(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// A scratch folder holding the media files the example names, made the working folder for as long as it lives:
// the example's locations are relative.
class ExampleFolder {
 public:
  ExampleFolder() {
    // Empty files are enough, since the example project passes validation with them. The stream is
    // a temporary, so each file is closed again at once.
    for (const char* name : {"menu.avi", "feature.avi", "feature-en.quib"}) std::ofstream(folder.file(name));
    // Given a null buffer, getcwd allocates one itself. The path is copied into the string before
    // that buffer is freed.
    char* current = getcwd(nullptr, 0);
    previous = current;
    free(current);
    EXPECT_EQ(chdir(folder.path().c_str()), 0);
  }
  // The body of a destructor runs before the members are destroyed, so the process has left the
  // scratch folder by the time the folder object goes. The working folder belongs to the whole
  // process, so two of these must end in the reverse order of their start.
  ~ExampleFolder() { EXPECT_EQ(chdir(previous.c_str()), 0); }
  std::string file(const std::string& name) const { return folder.file(name); }
  const std::string& path() const { return folder.path(); }

 private:
  ScratchFolder folder;
  std::string previous;
};

struct Outcome {
  bool valid;
  // Counts the errors reported, including those whose lines the cap kept out of the text.
  int32_t count;
  std::string text;
};

// The default cap is the largest 32-bit value, so a test that names no cap sees all the lines. The
// cap is set before the run because lines are dropped while they are being reported.
Outcome validateTree(const MenuNode& root, uint32_t cap = 0xFFFFFFFFu) {
  MenuTreeValidator validator;
  validator.setMaxErrorTextLength(cap);
  // The second argument says that the node is the root of its tree and so must have no parent.
  const bool valid = validator.validate(root, true);
  return {valid, validator.getErrorCount(), utf8(validator.getErrorText())};
}

TEST(TreeValidator, TheExampleProjectIsValid) {
  ExampleFolder folder;
  const auto root = readProject(exampleText());
  // The text is compared as well as the verdict, so an unexpected line shows up in the failure
  // message.
  const Outcome outcome = validateTree(*root, 5000);
  EXPECT_TRUE(outcome.valid);
  EXPECT_EQ(outcome.count, 0);
  EXPECT_EQ(outcome.text, "");
}

TEST(TreeValidator, TheToolPrintsTheCountAndTheLines) {
  ExampleFolder folder;
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/projxml";
  std::ofstream(folder.file("example.xml"), std::ios::binary) << utf8(exampleText());
  std::u16string broken = exampleText();
  const std::u16string_view rootVersion = u"version=\"1.0\"";  // the root's comes first
  // The search returns the first match, so later elements with the same version text stay as they
  // are. If the text were absent, replace would throw on the npos position.
  broken.replace(broken.find(rootVersion), rootVersion.size(), u"version=\"2.0\"");
  std::ofstream(folder.file("broken.xml"), std::ios::binary) << utf8(broken);

  // The tool runs inside the scratch folder, which lets both the project name and the media
  // locations be relative.
  const ProgramRun valid = runProgram(tool, {"validate", "example.xml"}, folder.path());
  EXPECT_EQ(valid.exitCode, 0);
  EXPECT_EQ(valid.out, "0 errors\n");
  EXPECT_EQ(valid.err, "");
  const ProgramRun invalid = runProgram(tool, {"validate", "broken.xml"}, folder.path());
  // An invalid project and an unreadable file both exit with 1. They differ in the stream:
  // validation lines go to the standard output, a read failure to the error output.
  EXPECT_EQ(invalid.exitCode, 1);
  // The count comes first, with the same plural even for one error, and the collected text follows
  // unchanged.
  EXPECT_EQ(invalid.out, "1 errors\nInvalid version on PemuMediaManager objectId: 1\n");
  EXPECT_EQ(invalid.err, "");
  const ProgramRun missing = runProgram(tool, {"validate", "missing.xml"}, folder.path());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "Cannot read missing.xml\n");
}

struct Mutation {
  const char16_t* from;  // null: delete the file named by `to`
  const char16_t* to;
  // The whole expected text, in order, with a newline after each line.
  const char* lines;
};

// One change can cost several lines. Turning the audio track 25 into a video track gives chapter
// 23 a second video, and also takes away the 00wb audio track that the title's default asks for.
// The metadata row loses three attributes and gets one line for each.
const Mutation kMutations[] = {
    {u"<PlayAction objectID=\"15\" titleID=\"20\"", u"<PlayAction objectID=\"15\" titleID=\"23\"",
     "Wrong target type on element PlayAction objectId: 15 expected target type: <Title> actual target type: "
     "Chapter\n"},
    {u"objectID=\"4\" mediaType=\"menuAvi\"", u"objectID=\"4\" mediaType=\"featureAudio\"",
     "Invalid media type on MediaSource objectId: 4 (must be menuAvi)\n"},
    {nullptr, u"menu.avi", "Invalid path on element MediaSource objectId: 4 path: menu.avi\n"},
    {u"<Translation objectID=\"39\"", u"<Translation objectID=\"37\"", "Non-unique objectId on Translation: 37\n"},
    {u"defaultAudioTrack=\"00wb\"", u"defaultAudioTrack=\"01wb\"",
     "Expected audio track <01wb> not found in any child of Chapter objectId: 23\n"},
    {u"translationLookupID=\"36\" type=\"audio\"", u"translationLookupID=\"36\" type=\"video\"",
     "Video track already exists, redefined on objectId: 25\n"
     "Expected audio track <00wb> not found in any child of Chapter objectId: 23\n"},
    {u"<FrameRateMetaData objectID=\"65\" trackID=\"00dc\" rate=\"25\" scale=\"1\" />",
     u"<FrameRateMetaData objectID=\"65\" />",
     "Invalid track id on FrameRateMetaData objectId: 65 (string size wrong) \n"
     "Rate missing on FrameRateMetaData objectId: 65\n"
     "Scale missing on FrameRateMetaData objectId: 65\n"},
    {u"defaultMenuLanguage=\"en\" version=\"1.0\"", u"defaultMenuLanguage=\"en\" version=\"2.0\"",
     "Invalid version on PemuMediaManager objectId: 1\n"},
    // A project with menus must say which menu starts.
    {u"objectID=\"1\" startingMenuID=\"10\"", u"objectID=\"1\"",
     "Wrong target type on element PemuMediaManager objectId: 1 expected target type: <PemuMediaMenu or "
     "LanguageMenus> actual target type: \n"},
};

TEST(TreeValidator, EachMutationOfTheExampleGivesExactlyItsLines) {
  for (const Mutation& mutation : kMutations) {
    SCOPED_TRACE(utf8(mutation.to));
    // Made anew for each row, because one row deletes a media file that the others need.
    ExampleFolder folder;
    std::u16string text = exampleText();
    if (mutation.from) {
      const size_t at = text.find(mutation.from);
      ASSERT_NE(at, std::u16string::npos);
      // The fragment must occur exactly once. Otherwise the change could land on another element
      // and the expected lines would be about the wrong object.
      ASSERT_EQ(text.find(mutation.from, at + 1), std::u16string::npos);
      text.replace(at, std::u16string_view(mutation.from).size(), mutation.to);
    } else {
      // The name is relative, so this deletes the copy in the scratch folder that is now the
      // working folder.
      ASSERT_EQ(unlink(utf8(mutation.to).c_str()), 0);
    }
    // The temporary tree lives until the end of this statement. That is long enough, because the
    // outcome holds its own strings.
    const Outcome outcome = validateTree(*readProject(text), 5000);
    EXPECT_FALSE(outcome.valid);
    EXPECT_EQ(outcome.text, mutation.lines);
    // Lines and count agree only while the cap drops nothing, and these texts stay far below 5000
    // characters.
    EXPECT_EQ(outcome.count, static_cast<int32_t>(std::count(outcome.text.begin(), outcome.text.end(), '\n')));
  }
}

// A small valid project built in code: a menu-less tree with one title of one chapter.
struct SmallProject {
  // Members are initialized in the order they are declared, and each reference hangs its node
  // under one made before it. Moving a member above its parent would use a reference that is not
  // yet bound.
  std::unique_ptr<PemuMediaManager> root = makeRoot<PemuMediaManager>();
  Media& media = make<Media>(*root);
  TranslationLookup& lookup = make<TranslationLookup>(make<TranslationTable>(*root));
  Title& title = make<Title>(media);
  MediaSource& source = make<MediaSource>(title);
  Chapter& chapter = make<Chapter>(title);
  MediaTrack& video = make<MediaTrack>(chapter);

  SmallProject() {
    title.setTranslationLookupID(lookup.getObjectID());
    // The word none means that no track is expected; an empty text is not the same and is reported
    // as a bad track id.
    title.setDefaultAudioTrack(u"none");
    title.setDefaultSubtitleTrack(u"none");
    // The location is left unset, and the project is still valid: a missing file is reported for a
    // location that is given, not for an absent one.
    source.setMediaType(u"featureVideo");
    chapter.setTranslationLookupID(lookup.getObjectID());
    video.setType(u"video");
    video.setTrackID(u"00dc");
    video.setMediaSourceID(source.getObjectID());
  }

  // Fills in everything a track of a title needs, so a test can spoil one property afterwards and
  // expect lines about that property alone. The type and track id are stored as given, which lets
  // tests pass bad ones.
  MediaTrack& track(MenuNode& parent, std::u16string_view type, std::u16string_view trackID) {
    MediaTrack& added = make<MediaTrack>(parent);
    added.setType(type);
    added.setTrackID(trackID);
    added.setMediaSourceID(source.getObjectID());
    added.setTranslationLookupID(lookup.getObjectID());
    return added;
  }
};

std::string id(const MenuNode& node) { return std::to_string(node.getObjectID()); }

TEST(TreeValidator, StructureLinesComeFirstThenTheRootThenTheChecksInPreOrder) {
  SmallProject project;
  // Checks the starting point first, so that the lines below can come only from the changes that
  // follow.
  EXPECT_TRUE(validateTree(*project.root).valid);

  // A title straight under the root, a second node with the chapter's objectID, a translation under a track.
  Title& stray = make<Title>(*project.root);
  stray.setDefaultAudioTrack(u"none");
  stray.setDefaultSubtitleTrack(u"none");
  stray.setTranslationLookupID(project.lookup.getObjectID());
  make<Translation>(project.video);
  MediaTrack& twin = project.track(project.chapter, u"audio", u"00wb");
  // The chapter is met before its track in the walk, so the later holder of the id is the one
  // reported.
  twin.setObjectID(project.chapter.getObjectID());
  const auto holder = makeRoot<Media>();
  // Gives the root a parent while the run is still told that it is the root, which is what the
  // root line complains about.
  project.root->setParent(holder.get());

  const Outcome outcome = validateTree(*project.root);
  EXPECT_FALSE(outcome.valid);
  // The first three lines follow the walk through the tree: the video's child, then the twin after
  // it, then the stray title at the end. The root line comes next. The stray title is still
  // checked although it stands in the wrong place, and its missing video makes the last line.
  EXPECT_EQ(outcome.text,
            "Unexpected child node of MediaTrack: Translation\n"
            "Non-unique objectId on MediaTrack: " +
                id(project.chapter) +
                "\n"
                "Unexpected child node of PemuMediaManager: Title\n"
                "Root node has a parent:PemuMediaManager objectId: " +
                id(*project.root) +
                "\n"
                "Video track non present in any child of Title objectId: " +
                id(stray) + "\n");
  EXPECT_EQ(outcome.count, 5);
}

TEST(TreeValidator, NodesOfUnknownTypesAndParentlessNodesAreReported) {
  const auto root = makeRoot<PemuMediaManager>();
  Media& bogus = make<Media>(*root);
  // The object is still a Media, but the validator goes by the type name, so both its place under
  // the root and its own child become unexpected.
  bogus.setTypeName(u"Bogus");
  make<Title>(bogus);
  const Outcome outcome = validateTree(*root);
  EXPECT_FALSE(outcome.valid);
  // The title below the unknown node adds no line of its own although it has no video track; the
  // unrecognized name is the last thing reported.
  EXPECT_EQ(outcome.text,
            "Unexpected child node of PemuMediaManager: Bogus\n"
            "Unexpected child node of Bogus: Title\n"
            "Unrecognized node name in validation:Bogus\n");

  const auto loose = makeRoot<Media>();
  MenuTreeValidator validator;
  // With false the node is taken as part of a larger tree, where having no parent is an error. The
  // same node passes below when it is declared the root.
  EXPECT_FALSE(validator.validate(*loose, false));
  EXPECT_EQ(utf8(validator.getErrorText()), "Non-root node does not have parent:Media objectId: " + id(*loose) + "\n");
  // A run on a corrected tree starts afresh.
  EXPECT_TRUE(validator.validate(*loose, true));
  EXPECT_EQ(validator.getErrorCount(), 0);
  EXPECT_EQ(utf8(validator.getErrorText()), "");
}

TEST(TreeValidator, TheTextStaysBelowItsCapWhileEveryErrorIsCounted) {
  MenuTreeValidator validator;
  validator.setMaxErrorTextLength(20);
  validator.reportError(u"123456789");  // 10 characters with its newline: kept
  validator.reportError(u"12345678");   // would make 19, below 20: kept
  validator.reportError(u"1");          // would make 21: dropped whole
  validator.reportError(u"");           // would make 20, not below the cap: dropped
  EXPECT_EQ(utf8(validator.getErrorText()), "123456789\n12345678\n");
  EXPECT_EQ(validator.getErrorCount(), 4);

  // The muxer's cap over a tree with many errors.
  const auto root = makeRoot<PemuMediaManager>();
  // None of the transitions names a button menu, so each one costs a line. A line is at least 120
  // characters long, which means that about 40 of the 300 fit below the cap.
  Action& actions = make<Action>(make<PemuMediaMenu>(*root));
  for (int i = 0; i < 300; ++i) make<ButtonTransitionAction>(actions);
  const Outcome outcome = validateTree(*root, 5000);
  EXPECT_FALSE(outcome.valid);
  EXPECT_LT(outcome.text.size(), 5000u);
  // A line that does not fit is dropped whole, so the text never ends in the middle of one.
  EXPECT_EQ(outcome.text.back(), '\n');
  EXPECT_EQ(outcome.count, 300 + 3);  // each button transition, and the menu's video, exit and root lines
  // There must be fewer lines than errors, otherwise the cap was never reached and the test would
  // prove nothing.
  EXPECT_LT(std::count(outcome.text.begin(), outcome.text.end(), '\n'), outcome.count);
}

TEST(TreeValidator, ReferencesMustNameNodesOfTheirTypes) {
  SmallProject project;
  project.root->setStartingMenuID(-1);
  PemuMediaMenu& menu = make<PemuMediaMenu>(*project.root);
  // A track is accepted as background video, so this reference adds no line.
  menu.setBackgroundVideoID(project.video.getObjectID());
  Action& exit = make<Action>(menu);
  menu.setExitAction(exit.getObjectID());
  project.root->setStartingMenuID(menu.getObjectID());
  PlayAction& play = make<PlayAction>(exit);
  // A chapter is the wrong kind here, and the line names the type that was found. The media object
  // reference set below does accept a chapter.
  play.setTitleID(project.chapter.getObjectID());
  // No node has this id, so the actual type in the line stays blank, just as it does for the -1 of
  // the button transition.
  play.setMediaObjectID(123456);
  make<ButtonTransitionAction>(exit).setButtonMenuID(-1);
  // Without buttons a menu needs no starting item.
  EXPECT_EQ(validateTree(*project.root).text, "Wrong target type on element PlayAction objectId: " + id(play) +
                                                  " expected target type: <Title> actual target type: Chapter\n"
                                                  "Wrong target type on element PlayAction objectId: " +
                                                  id(play) +
                                                  " expected target type: <Title or Chapter> actual target type: \n"
                                                  "Wrong target type on element ButtonTransitionAction objectId: " +
                                                  id(*exit.getChild(1)) +
                                                  " expected target type: <ButtonMenu> actual target type: \n");

  // Ownership is taken before the node is unhooked. Removing a child only detaches it, so without
  // this pointer nobody would delete it.
  const std::unique_ptr<MenuNode> removed(exit.getChild(1));
  exit.removeChild(removed.get());
  play.setTitleID(project.title.getObjectID());
  play.setMediaObjectID(project.chapter.getObjectID());
  // With a button in the menu a starting item becomes necessary, and its absence is now the single
  // line left.
  ButtonMenu& button = make<ButtonMenu>(menu);
  button.setOverlayID(project.video.getObjectID());
  EXPECT_EQ(validateTree(*project.root).text, "Wrong target type on element PemuMediaMenu objectId: " + id(menu) +
                                                  " expected target type: <ButtonMenu> actual target type: \n");
  // Settles the menu's line before the root's reference is broken, so the next text holds just the
  // root's line.
  menu.setStartingMenuItemID(button.getObjectID());
  project.root->setStartingMenuID(project.title.getObjectID());
  EXPECT_EQ(validateTree(*project.root).text,
            "Wrong target type on element PemuMediaManager objectId: " + id(*project.root) +
                " expected target type: <PemuMediaMenu or LanguageMenus> actual target type: Title\n");
}

TEST(TreeValidator, MediaSourcesNeedAKnownTypeAndAnExistingFile) {
  ScratchFolder folder;
  // Opening a FIFO for reading waits until someone writes to it. If the validator opened the file,
  // the test would hang here.
  ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0600), 0);
  std::ofstream(folder.file("present.avi"));

  struct Case {
    bool underMenuTracks;
    const char16_t* mediaType;
    std::string location;
    std::string lines;  // "%" stands for the source's objectID
  };
  // Below MenuTracks a known type that is not menuAvi gets the longer line that names the one
  // allowed. The spelling menuavi is unknown anywhere, because case counts, and gets the shorter
  // line in both places. In the last row the path exists but is a folder, which is as invalid as a
  // missing file.
  const Case cases[] = {
      {true, u"featureAudio", "", "Invalid media type on MediaSource objectId: % (must be menuAvi)\n"},
      {false, u"menuavi", "", "Invalid media type on MediaSource objectId: %\n"},
      {true, u"menuavi", "", "Invalid media type on MediaSource objectId: %\n"},
      {false, u"featureAudio", folder.file("present.avi"), ""},
      {false, u"featureAudio", folder.file("missing.avi"),
       "Invalid path on element MediaSource objectId: % path: " + folder.file("missing.avi") + "\n"},
      {false, u"featureAudio", folder.path(),
       "Invalid path on element MediaSource objectId: % path: " + folder.path() + "\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.location + " " + utf8(row.mediaType));
    const auto root = makeRoot<PemuMediaManager>();
    Media& media = make<Media>(*root);
    // The cast gives both branches the common base type. Without it the conditional would have to
    // choose between two unrelated node classes and would not compile.
    MenuNode& parent = row.underMenuTracks ? static_cast<MenuNode&>(make<MenuTracks>(media)) : make<Title>(media);
    MediaSource& source = make<MediaSource>(parent);
    source.setMediaType(row.mediaType);
    source.setLocation(wide(row.location));
    // Only the source's own lines matter here: the title around it reports its own.
    MenuTreeValidator validator;
    validator.validate(*root, true);
    std::string expected = row.lines;
    // The object id is known only once the node is made. The first percent sign is always the
    // placeholder, because the path stands after it, so a percent sign in the folder name does no
    // harm.
    if (const size_t at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, id(source));
    const std::string text = utf8(validator.getErrorText());
    if (expected.empty()) {
      // A row without expected lines is checked by the type name: nothing in the text may mention
      // a MediaSource at all.
      EXPECT_EQ(text.find("MediaSource"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
  }

  // A FIFO is looked at, never opened: the run ends.
  const auto root = makeRoot<MediaSource>();
  root->setMediaType(u"featureAudio");
  root->setLocation(wide(folder.file("pipe")));
  MenuTreeValidator validator;
  // The verdict is not used. Coming back from this call is already the main result.
  validator.validate(*root, true);
  // A source without a parent stands under no MenuTracks.
  EXPECT_EQ(utf8(validator.getErrorText()).find("must be menuAvi"), std::string::npos);
}

TEST(TreeValidator, TrackChecksFollowTheirTypeAndPlace) {
  SmallProject project;
  // A negative start is reported, while the end of 0.0 set next to it draws no line.
  project.video.setStartTime(-0.5);
  project.video.setEndTime(0.0);
  // This track gets no translation lookup and is not reported for it, while the audio track of the
  // chapter is. The demand depends on where the track stands.
  MediaTrack& menuAudio = make<MediaTrack>(make<MenuTracks>(project.media));
  menuAudio.setType(u"audio");
  menuAudio.setTrackID(u"00wb");
  menuAudio.setMediaSourceID(project.source.getObjectID());
  MediaTrack& titleAudio = project.track(project.chapter, u"audio", u"01wb");
  titleAudio.setTranslationLookupID(-1);
  // Three characters instead of the four of an id such as 01wb.
  titleAudio.setSourceTrackID(u"1wb");
  // The type must match in case as well, and the track id has five characters, so this one track
  // gives two lines.
  MediaTrack& odd = project.track(project.chapter, u"Audio", u"02wbx");
  EXPECT_EQ(validateTree(*project.root).text, "Video track has invalid start time on objectId: " + id(project.video) +
                                                  "\n"
                                                  "Wrong target type on element MediaTrack objectId: " +
                                                  id(titleAudio) +
                                                  " expected target type: <TranslationLookup> actual target type: \n"
                                                  "Invalid source track id on MediaTrack objectId: " +
                                                  id(titleAudio) +
                                                  " (string size wrong) \n"
                                                  "Invalid type on MediaTrack objectId: " +
                                                  id(odd) +
                                                  "\n"
                                                  "Invalid track id on MediaTrack objectId: " +
                                                  id(odd) + " (string size wrong) \n");
}

TEST(TreeValidator, EachChapterHoldsTheTracksItsTitleExpects) {
  SmallProject project;
  project.title.setDefaultAudioTrack(u"00wb");
  // An empty default is wrong twice over: the title gets a line for its size, and each chapter is
  // still searched for a subtitle track with that empty id.
  project.title.setDefaultSubtitleTrack(u"");
  project.track(project.chapter, u"audio", u"00wb");
  // A second chapter starts from nothing: its own video track is no redefinition.
  Chapter& second = make<Chapter>(project.title);
  second.setTranslationLookupID(project.lookup.getObjectID());
  project.track(second, u"video", u"00dc");
  // It carries the id that the audio default asks for, but a subtitle track does not count as
  // audio, so the chapter is still reported.
  project.track(second, u"subtitle", u"00wb");
  // It repeats both the video type and the id 00dc, hence two lines. The same id in the first
  // chapter does not matter, because ids need to be unique only within one chapter.
  MediaTrack& again = project.track(second, u"video", u"00dc");
  // The title's own line comes first. Lines about missing tracks come after the lines of the
  // chapter's tracks, since what is absent is known only when all of them have been seen.
  EXPECT_EQ(validateTree(*project.root).text,
            "Invalid subtitle track id on Title objectId: " + id(project.title) +
                " (string size wrong) \n"
                "Expected subtitle track <> not found in any child of Chapter objectId: " +
                id(project.chapter) +
                "\n"
                "Video track already exists, redefined on objectId: " +
                id(again) +
                "\n"
                "Non-unique trackId on MediaTrack objectId: " +
                id(again) +
                "\n"
                "Expected audio track <00wb> not found in any child of Chapter objectId: " +
                id(second) +
                "\n"
                "Expected subtitle track <> not found in any child of Chapter objectId: " +
                id(second) + "\n");
}

TEST(TreeValidator, ATitleWithoutChaptersFailsOnWhatItsTracksLack) {
  SmallProject project;
  // The title's tracks stand directly under it; one names no source.
  project.title.removeChild(&project.chapter);
  // The detached chapter no longer belongs to the tree, so this pointer deletes it at the end of
  // the test. The references to it in the project must not be used after that.
  std::unique_ptr<Chapter> dropped(&project.chapter);
  MediaTrack& video = project.track(project.title, u"video", u"00dc");
  video.setMediaSourceID(-1);
  const Outcome outcome = validateTree(*project.root);
  EXPECT_FALSE(outcome.valid);
  // The track without a source still counts as the title's video: no line says that the video is
  // missing.
  EXPECT_EQ(outcome.text, "Wrong target type on element MediaTrack objectId: " + id(video) +
                              " expected target type: <MediaSource> actual target type: \n");

  video.setMediaSourceID(project.source.getObjectID());
  // The source is valid again and the track is complete as audio, so the missing video is the only
  // thing left to report.
  video.setType(u"audio");
  const Outcome noVideo = validateTree(*project.root);
  EXPECT_FALSE(noVideo.valid);
  EXPECT_EQ(noVideo.text, "Video track non present in any child of Title objectId: " + id(project.title) + "\n");
}

TEST(TreeValidator, ANestedTitleChecksItsOwnTracksAndHandsTheOuterTitleBack) {
  SmallProject project;
  // The outer title expects audio and the inner one does not, so it shows in the text which
  // title's expectation is applied to a chapter.
  project.title.setDefaultAudioTrack(u"00wb");
  project.track(project.chapter, u"audio", u"00wb");
  // A nested title with its own video and no audio default, between the outer title's chapters.
  Title& inner = make<Title>(project.title);
  inner.setTranslationLookupID(project.lookup.getObjectID());
  inner.setDefaultAudioTrack(u"none");
  inner.setDefaultSubtitleTrack(u"none");
  project.track(inner, u"video", u"00dc");
  // This chapter comes after the inner title and deliberately has no audio track. If the inner
  // title's none were still in force, the run would find nothing to report.
  Chapter& later = make<Chapter>(project.title);
  later.setTranslationLookupID(project.lookup.getObjectID());
  project.track(later, u"video", u"00dc");
  // A sibling title without chapters has its video track too: no leftovers from the title before it.
  Title& sibling = make<Title>(project.media);
  sibling.setTranslationLookupID(project.lookup.getObjectID());
  sibling.setDefaultAudioTrack(u"none");
  sibling.setDefaultSubtitleTrack(u"none");
  project.track(sibling, u"video", u"00dc");

  const Outcome outcome = validateTree(*project.root);
  EXPECT_FALSE(outcome.valid);
  // One line proves both directions: the outer default is back in force for the later chapter, and
  // the inner and sibling titles are not measured against it.
  EXPECT_EQ(outcome.text,
            "Expected audio track <00wb> not found in any child of Chapter objectId: " + id(later) + "\n");
}

}  // namespace
