// The title writer: the argument vectors the muxing library gets for the titles of a project, the metadata and
// menu chunk files of the first title, the menu chunk appended to the output, and the MENU trees rewritten with
// the offsets of their media.

#include "muxer/node_walk.h"
#include "project/menu_chunk.h"
#include "project/menu_nodes.h"
#include "project/metadata/metadata_wrapper.h"
#include "project/metadata_nodes.h"
#include "project/node_factory.h"
#include "support/exceptions.h"
#include "tests/common/riff_builder.h"
#include "tests/muxer/generator_fixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using avitest::Bytes;
using gentest::chapterXml;
using gentest::projectXml;
using gentest::sourceXml;
using gentest::titleXml;
using gentest::trackXml;

const std::string kVideo = sourceXml(21, "featureVideo", "v.avi") + trackXml(22, 21, "video", "00dc");

uint32_t le32At(const Bytes& bytes, size_t offset) { return MenuChunkUtility::getU32LE(bytes.data() + offset); }

std::string textAt(const Bytes& bytes, size_t offset, size_t length) {
  return std::string(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + length));
}

// The end of the RIFF form that starts at `offset`.
size_t riffEnd(const Bytes& bytes, size_t offset) { return offset + 8 + le32At(bytes, offset + 4); }

// The MENU tree that starts at `offset`.
std::unique_ptr<MenuNode> menuTreeAt(const Bytes& bytes, size_t offset) {
  EXPECT_EQ(textAt(bytes, offset, 4), "MENU");
  return MenuChunkUtility::parse(bytes.data() + offset, 8 + le32At(bytes, offset + 4));
}

std::vector<uint64_t> offsetsOf(const std::vector<MediaSource*>& sources) {
  std::vector<uint64_t> offsets;
  for (const MediaSource* source : sources) offsets.push_back(source->getOffset());
  return offsets;
}

class TitleWriter : public GeneratorFixture {};

TEST_F(TitleWriter, ArgumentVectorOfOneTitle) {
  copyData("avi/video_only.avi", "v.avi");
  copyData("avi/hh_lowrate.avi", "f.avi");
  copyData("avi/nine_audio.avi", "nine.avi");
  copyData("avi/multi_audio_named.avi", "m.avi");
  copyData("avi/audio_mp3_cbr.avi", "a1.avi");
  copyData("avi/audio_mp2.avi", "a2.avi");
  copyData("avi/audio_ac3_384k.avi", "a3.avi");
  copyData("audio/tone.mp3", "tone.mp3");
  makeQuib("s.quib");

  struct Case {
    const char* what;
    std::string children;
    std::string arguments;  // after "-o out.pemu -W 1"
    std::string logged = "";
  };
  const Case cases[] = {
      {"video only", kVideo, "-v v.avi"},
      {"whole AVI file", sourceXml(21, "featureAvi", "f.avi") + trackXml(22, 21, "video", "00dc"), "--remux f.avi"},
      {"audio streams named by the title; selectors above 6 are left out",
       kVideo + sourceXml(31, "featureAudio", "nine.avi") + trackXml(32, 31, "audio", "00wb", "01wb") +
           trackXml(33, 31, "audio", "01wb", "04wb") + trackXml(34, 31, "audio", "02wb", "09wb"),
       "-v v.avi --a0 nine.avi --a3 nine.avi",
       "Stream 8 cannot be selected, only streams 0 to 6 of file : nine.avi in PemuMediaGenerator::writeTitle\n"},
      {"only the second audio stream",
       kVideo + sourceXml(31, "featureAudio", "m.avi") + trackXml(32, 31, "audio", "00wb", "02wb"),
       "-v v.avi --a1 m.avi"},
      {"one stream named twice",
       kVideo + sourceXml(31, "featureAudio", "m.avi") + trackXml(32, 31, "audio", "00wb", "01wb") +
           trackXml(33, 31, "audio", "01wb", "01wb"),
       "-v v.avi --a0 m.avi"},
      {"no stream named", kVideo + sourceXml(31, "featureAudio", "m.avi"), "-v v.avi -a m.avi"},
      {"raw audio is never read",
       kVideo + sourceXml(31, "featureAudio", "tone.mp3") + trackXml(32, 31, "audio", "00wb", "01wb"),
       "-v v.avi -a tone.mp3"},
      {"subtitle stream named by the title",
       kVideo + sourceXml(31, "featureSubtitle", "s.quib") + trackXml(32, 31, "subtitle", "00sb", "00sb"),
       "-v v.avi --b0 s.quib"},
      {"subtitle file without named streams", kVideo + sourceXml(31, "featureSubtitle", "s.quib"),
       "-v v.avi -b s.quib"},
      {"formats that differ are told once, after the first source that differs",
       kVideo + sourceXml(31, "featureAudio", "a1.avi") + sourceXml(32, "featureAudio", "a2.avi") +
           sourceXml(33, "featureAudio", "a3.avi"),
       "-v v.avi -a a1.avi -a a2.avi -U 1 -a a3.avi"},
  };
  for (const Case& c : cases) {
    fs::remove(folder_.file("record.txt"));
    writeProject(projectXml(titleXml(20, c.children)));
    EXPECT_EQ(generate(), std::nullopt) << c.what;
    EXPECT_EQ(runs(), std::vector<std::string>{"-o out.pemu -W 1 " + c.arguments}) << c.what;
    EXPECT_EQ(err_, c.logged) << c.what;
    // Without menus nothing is appended: the output is the library's own.
    const Bytes output = avitest::readFile(folder_.file("out.pemu"));
    EXPECT_EQ(output.size(), riffEnd(output, 0)) << c.what;
  }
}

TEST_F(TitleWriter, EveryMetaDataNodeGetsAChunkFileOfItsOwn) {
  copyData("avi/video_only.avi", "v.avi");
  writeProject(projectXml(titleXml(20, kVideo), false,
                          "\t<MetaData objectID=\"60\" version=\"1.0\" >\n"
                          "\t\t<TitleMetaData objectID=\"61\" text=\"Film\" language=\"en\" />\n"
                          "\t</MetaData>\n"));
  // With an empty work folder the file lands in the current folder.
  EXPECT_EQ(generate(), std::nullopt);
  EXPECT_EQ(runs(), std::vector<std::string>{"-o out.pemu -W 1 -v v.avi -M ./metadata_temp.bin"});
  std::unique_ptr<MenuNode> root = generator_.parseProjectXml(u"p.xml");
  ASSERT_TRUE(root);
  MetaData& first = *descendantsOf<MetaData>(*root).front();
  EXPECT_EQ(avitest::readFile(folder_.file("metadata_temp.bin")), MetadataWrapper().buildMetadataChunk(first));

  // A second MetaData node: each node's chunk goes into its own file in the work folder.
  auto* second = static_cast<MetaData*>(MenuGeneratorFactory().create(MetaData::kTypeName, root.get()));
  auto* title = static_cast<TitleMetaData*>(MenuGeneratorFactory().create(TitleMetaData::kTypeName, second));
  title->setText(u"Zweiter Film");
  title->setLanguage(u"de");
  fs::create_directory(folder_.file("work"));
  fs::remove(folder_.file("record.txt"));
  std::vector<uint64_t> menuPositions;
  ::TitleWriter(generator_.titleWriterContext(), {u"out.pemu", u"", u"work"})
      .writeTitle(*root, *descendantsOf<Title>(*root).front(), 0, menuPositions);
  EXPECT_EQ(runs(), std::vector<std::string>{
                        "-o out.pemu -W 1 -v v.avi -M work/metadata_temp.bin -M work/metadata_temp_2.bin"});
  EXPECT_EQ(avitest::readFile(folder_.file("work/metadata_temp.bin")), MetadataWrapper().buildMetadataChunk(first));
  EXPECT_EQ(avitest::readFile(folder_.file("work/metadata_temp_2.bin")), MetadataWrapper().buildMetadataChunk(*second));
  EXPECT_TRUE(menuPositions.empty());
}

// The example project: a menu over a menu video, one title of a whole AVI file with a Quib subtitle file, and
// metadata.
class TitleWriterExample : public TitleWriter {
 protected:
  void SetUp() override {
    fs::copy_file(PEMU_TEST_DATA_DIR "/project/example.xml", folder_.file("p.xml"));
    copyData("avi/video_only.avi", "menu.avi");
    copyData("avi/hh_lowrate.avi", "feature.avi");
    makeQuib("feature-en.quib");
  }
};

TEST_F(TitleWriterExample, MenuChunkIsAppendedAfterTheFirstTitle) {
  std::unique_ptr<MenuNode> root = generator_.parseProjectXml(u"p.xml");
  ASSERT_TRUE(root);
  std::vector<uint64_t> menuPositions;
  const int64_t size = ::TitleWriter(generator_.titleWriterContext(), {u"out.pemu", u"", u""})
                           .writeTitle(*root, *descendantsOf<Title>(*root).front(), 0, menuPositions);
  EXPECT_EQ(runs(), std::vector<std::string>{
                        "-o out.pemu -W 1 --remux feature.avi --b0 feature-en.quib -M ./metadata_temp.bin"});

  const Bytes output = avitest::readFile(folder_.file("out.pemu"));
  EXPECT_EQ(static_cast<size_t>(size), output.size());
  const size_t chunk = riffEnd(output, 0);
  ASSERT_LT(chunk + 24, output.size());
  // RIFF "menu" around the chunk file, which runs to the end of the output: LIST "PMNU", the MENU tree, the menu
  // video with "MRIF" for its first four bytes.
  EXPECT_EQ(textAt(output, chunk, 4), "RIFF");
  EXPECT_EQ(le32At(output, chunk + 4), output.size() - chunk - 12 + 4);
  EXPECT_EQ(textAt(output, chunk + 8, 4), "menu");
  EXPECT_EQ(textAt(output, chunk + 12, 4), "LIST");
  EXPECT_EQ(textAt(output, chunk + 20, 4), "PMNU");
  EXPECT_EQ(menuPositions, std::vector<uint64_t>{chunk + 24});
  const std::unique_ptr<MenuNode> tree = menuTreeAt(output, chunk + 24);
  const MediaSource& menuVideo = *descendantsOf<MediaSource>(*descendantsOf<MenuTracks>(*tree).front()).front();
  const Bytes video = avitest::readFile(folder_.file("menu.avi"));
  EXPECT_EQ(menuVideo.getSize(), video.size());
  // Still counted from the start of the chunk file, until the patcher turns it into a position of the output.
  const size_t copy = chunk + 12 + menuVideo.getOffset();
  EXPECT_EQ(textAt(output, copy, 4), "MRIF");
  EXPECT_TRUE(std::equal(video.begin() + 4, video.end(), output.begin() + static_cast<long>(copy) + 4));
  EXPECT_EQ(copy + video.size(), output.size());
}

TEST_F(TitleWriterExample, MenuOffsetsPointAtTheirMedia) {
  EXPECT_EQ(generate(), std::nullopt);

  const Bytes output = avitest::readFile(folder_.file("out.pemu"));
  const size_t menu = riffEnd(output, 0) + 24;
  EXPECT_EQ(out_, "at MENU " + std::to_string(menu) + "\nafter size " + std::to_string(menu + 8) + "\n");
  const std::unique_ptr<MenuNode> tree = menuTreeAt(output, menu);
  const std::vector<Title*> titles = descendantsOf<Title>(*tree);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(offsetsOf(descendantsOf<MediaSource>(*titles.front())), (std::vector<uint64_t>{0, 0}));
  const MediaSource& menuVideo = *descendantsOf<MediaSource>(*descendantsOf<MenuTracks>(*tree).front()).front();
  EXPECT_EQ(textAt(output, menuVideo.getOffset(), 4), "MRIF");
  EXPECT_EQ(menuVideo.getOffset() + menuVideo.getSize(), output.size());
  // The menu chunk file went with the run; the validated copy and the metadata file stay.
  EXPECT_EQ(folder_.names(), (std::set<std::string>{"p.xml", "menu.avi", "feature.avi", "feature-en.quib", "record.txt",
                                                    "out.pemu", "tmp.xml", "metadata_temp.bin"}));
}

TEST_F(TitleWriter, LaterTitlesAreAppendedAndTheirSourcesPatched) {
  copyData("avi/video_only.avi", "v.avi");
  copyData("avi/video_only.avi", "menu.avi");
  copyData("avi/cif_30fps.avi", "c.avi");
  copyData("avi/video_only.avi", "w.avi");
  writeProject(projectXml(titleXml(20, kVideo) +
                              titleXml(40, sourceXml(41, "featureVideo", "c.avi") + trackXml(42, 41, "video", "00dc")) +
                              titleXml(60, sourceXml(61, "featureVideo", "w.avi") + trackXml(62, 61, "video", "00dc")),
                          true));
  EXPECT_EQ(generate(), std::nullopt) << err_;
  // The second title differs from the first, so none is joined; from then on every title is told that formats
  // differ, and every later title is appended.
  EXPECT_EQ(runs(), (std::vector<std::string>{"-o out.pemu -W 1 -v v.avi", "-o out.pemu -W 1 -v c.avi -U 1 -j 1",
                                              "-o out.pemu -W 1 -v w.avi -U 1 -j 1"}));

  // The first title's media, the menu chunk, then each later title's media; only the first title's menu chunk.
  const Bytes output = avitest::readFile(folder_.file("out.pemu"));
  const size_t menuChunk = riffEnd(output, 0);
  const size_t second = riffEnd(output, menuChunk);
  const size_t third = riffEnd(output, second);
  EXPECT_EQ(textAt(output, menuChunk + 8, 4), "menu");
  EXPECT_EQ(textAt(output, second + 8, 4), "AVI ");
  EXPECT_EQ(textAt(output, third + 8, 4), "AVI ");
  EXPECT_EQ(riffEnd(output, third), output.size());
  const std::unique_ptr<MenuNode> tree = menuTreeAt(output, menuChunk + 24);
  std::vector<uint64_t> titleOffsets;
  for (const Title* title : descendantsOf<Title>(*tree)) {
    for (uint64_t offset : offsetsOf(descendantsOf<MediaSource>(*title))) titleOffsets.push_back(offset);
  }
  EXPECT_EQ(titleOffsets, (std::vector<uint64_t>{0, second, third}));
}

TEST_F(TitleWriter, AlikeTitlesAreMuxedAsOneJoinedRun) {
  copyData("avi/audio_mp3_cbr.avi", "a.avi");
  copyData("avi/audio_mp3_cbr.avi", "b.avi");
  copyData("avi/video_only.avi", "menu.avi");
  // Each title's tracks stand in a chapter, so that the joined title holds one video track per chapter.
  writeProject(projectXml(
      titleXml(20, sourceXml(21, "featureAvi", "a.avi") + chapterXml(22, trackXml(23, 21, "video", "00dc"))) +
          titleXml(40, sourceXml(41, "featureAvi", "b.avi") + chapterXml(42, trackXml(43, 41, "video", "00dc"))),
      true));
  EXPECT_EQ(generate(), std::nullopt) << err_;
  EXPECT_EQ(runs(), std::vector<std::string>{"-o out.pemu -W 1 --remux a.avi --joinFile b.avi"});
  // The joined source has no place of its own in the menu tree.
  const Bytes output = avitest::readFile(folder_.file("out.pemu"));
  const std::unique_ptr<MenuNode> tree = menuTreeAt(output, riffEnd(output, 0) + 24);
  const std::vector<Title*> titles = descendantsOf<Title>(*tree);
  ASSERT_EQ(titles.size(), 1u);
  const std::vector<MediaSource*> sources = descendantsOf<MediaSource>(*titles.front());
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources.front()->getObjectID(), 21);
  EXPECT_EQ(sources.front()->getOffset(), 0u);
}

TEST_F(TitleWriter, EveryLaterAlikeTitleJoinsAsAGroupOfItsOwn) {
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) copyData("avi/audio_mp3_cbr.avi", name);
  writeProject(projectXml(
      titleXml(20, sourceXml(21, "featureAvi", "a.avi") + chapterXml(22, trackXml(23, 21, "video", "00dc"))) +
      titleXml(40, sourceXml(41, "featureAvi", "b.avi") + chapterXml(42, trackXml(43, 41, "video", "00dc"))) +
      titleXml(60, sourceXml(61, "featureAvi", "c.avi") + chapterXml(62, trackXml(63, 61, "video", "00dc")))));
  EXPECT_EQ(generate(), std::nullopt) << err_;
  EXPECT_EQ(runs(), std::vector<std::string>{"-o out.pemu -W 1 --remux a.avi --joinFile b.avi --joinFile c.avi"});
}

TEST_F(TitleWriter, LibraryThatCannotBeCalledFailsTheTitle) {
  copyData("avi/video_only.avi", "v.avi");
  writeProject(projectXml(titleXml(20, kVideo)));
  const std::pair<std::string, std::string> cases[] = {
      {folder_.path(), "Could not locate Joindle.dll, please ensure that it's in your path"},
      {gentest::kEntrylessLibrary, "Could not locate function Joindle in Joindle.dll must have a version problem?"},
  };
  for (const auto& [libraryFolder, message] : cases) {
    generator_.setMuxingLibraryFolder(libraryFolder);
    // Without a log file, the run's message names the cause itself.
    EXPECT_EQ(generate(), "Check Log for errors: " + message);
    EXPECT_EQ(out_, "Check Log for errors: " + message + "\n");
    EXPECT_EQ(err_, message + "\nCheck Log for errors: " + message + "\n");
    EXPECT_TRUE(runs().empty());
    EXPECT_FALSE(fs::exists(folder_.file("out.pemu")));
  }
}

}  // namespace
