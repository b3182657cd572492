/*
 * Lets patchMenuChunks rewrite the menu tree inside an output file and checks the file's bytes
 * afterwards. Output builds that file: it runs writeMenuChunk on a small project, wraps the result
 * in a RIFF "menu" chunk behind dummy title data and keeps a copy of the bytes. Before patching,
 * the menu video's offset counts from the start of the menu chunk file; afterwards it is a
 * position in the output. patchMenuChunks gets just a path and positions, so the nodes held by
 * Output keep their old values until a test sets the expected ones by hand.
 */
#include "muxer/menu_patch.h"

#include "muxer/menu_chunk_file.h"
#include "platform/file.h"
#include "project/menu_chunk.h"
#include "support/exceptions.h"
#include "tests/muxer/collected_lines.h"
#include "tests/muxer/member_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using avitest::Bytes;
using membertest::addSource;
using treetest::hang;

namespace {

constexpr size_t kTitleData = 5000;  // bytes of muxed title data before the appended menu chunk
// Lies inside the title data and differs from the 0 of the first title, so a mix-up of the two
// titles would show.
constexpr uint64_t kSecondTitle = 4000;

// An output as the title writer leaves it: the data of the titles, then the RIFF "menu" chunk holding the menu
// chunk file of a project with two titles and one menu video. The MENU tree starts 24 bytes into that chunk.
struct Output {
  ScratchFolder scratch;
  std::string path = scratch.file("out.pemu");
  PemuMediaManager root;
  Media* media = hang<Media>(root);
  MediaSource* menuVideo = nullptr;
  std::vector<MediaSource*> titleSources;
  // The 24 bytes are the RIFF tag and size (8), "menu" (4) and the 12-byte LIST header of the
  // chunk file, so the tree starts at 5024.
  uint64_t treePosition = kTitleData + 24;
  uint64_t treeSize = 0;
  Bytes original;

  explicit Output(int titles = 2) {
    for (int i = 0; i < titles; ++i) {
      Title* title = hang<Title>(*media);
      // Each title gets one source directly below it and one below a Chapter, so patching has to
      // reach both depths. titleSources[2 * i] and titleSources[2 * i + 1] belong to title i.
      titleSources.push_back(addSource(*title, scratch.file("feature.avi"), u"featureAvi"));
      titleSources.push_back(addSource(*hang<Chapter>(*title), scratch.file("audio.mp3"), u"featureAudio"));
    }
    // The file must exist before writeMenuChunk runs, or the menu video would count as missing,
    // with size 0. EXPECT is used because ASSERT cannot return from a constructor.
    EXPECT_TRUE(avitest::writeFile(scratch.file("menu.avi"), Bytes(300, 0x5A)));
    menuVideo = addSource(*hang<MenuTracks>(*media), scratch.file("menu.avi"), u"menuAvi");
    const std::string chunkPath = scratch.file("tailChunk.tmp");
    writeMenuChunk(root, membertest::wide(chunkPath));
    const Bytes chunk = avitest::readFile(chunkPath);
    treeSize = MenuChunkUtility::serialize(root).size();

    Bytes out(kTitleData);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 13);
    avitest::appendFourcc(out, "RIFF");
    // Counts "menu" and the chunk file, but not the RIFF tag or this field.
    avitest::appendLe32(out, static_cast<uint32_t>(chunk.size() + 4));
    avitest::appendFourcc(out, "menu");
    out.insert(out.end(), chunk.begin(), chunk.end());
    EXPECT_TRUE(avitest::writeFile(path, out));
    original = out;
  }

  Bytes bytes() const { return avitest::readFile(path); }
  std::u16string widePath() const { return membertest::wide(path); }
};

std::string failureOf(const Output& output, const std::vector<uint64_t>& menuPositions,
                      const std::vector<uint64_t>& titlePositions) {
  testing::internal::CaptureStdout();
  std::string message = "no exception";
  try {
    patchMenuChunks(output.widePath(), menuPositions, titlePositions);
  } catch (const PemuException& e) {
    message = e.getMessage();
  }
  testing::internal::GetCapturedStdout();
  return message;
}

std::string at(uint64_t position, const Output& output) {
  return " at offset " + std::to_string(position) + " of file : " + output.path;
}

}  // namespace

TEST(MenuPatch, TitleSourcesGetTheTitlePositionsAndMenuVideosTheirPlaceInTheOutput) {
  Output output;
  const uint64_t menuVideoInChunk = output.menuVideo->getOffset();
  ASSERT_EQ(menuVideoInChunk, 12 + output.treeSize);

  testing::internal::CaptureStdout();
  patchMenuChunks(output.widePath(), {output.treePosition}, {0, kSecondTitle});
  // The two printed numbers are the tree's position and the one 8 bytes on, behind its tag and
  // size field: 5024 and 5032.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "at MENU " + std::to_string(output.treePosition) + "\nafter size " +
                                                        std::to_string(output.treePosition + 8) + "\n");

  // The tree now reads as the written one with the output's offsets, and no byte outside it changed.
  output.titleSources[0]->setOffset(0);
  output.titleSources[1]->setOffset(0);
  output.titleSources[2]->setOffset(kSecondTitle);
  output.titleSources[3]->setOffset(kSecondTitle);
  // The chunk file starts at 5012 in the output and the video at 12 + treeSize in the chunk file,
  // so the patched offset is 5024 + treeSize, the byte right behind the tree.
  output.menuVideo->setOffset(output.treePosition + output.treeSize);
  const Bytes expectedTree = MenuChunkUtility::serialize(output.root);
  Bytes expected = output.original;
  std::copy(expectedTree.begin(), expectedTree.end(), expected.begin() + static_cast<long>(output.treePosition));
  EXPECT_EQ(output.bytes(), expected);
  // Without this, the test could also pass if patching had nothing to change.
  EXPECT_NE(expected, output.original);
}

TEST(MenuPatch, TitlesBeyondTheTitlePositionsKeepTheirOffsetsAndAreLogged) {
  Output output(3);
  CollectedLines log;
  testing::internal::CaptureStdout();
  patchMenuChunks(output.widePath(), {output.treePosition}, {0, kSecondTitle}, log.sink());
  testing::internal::GetCapturedStdout();

  const Bytes bytes = output.bytes();
  const auto tree = MenuChunkUtility::parse(bytes.data() + output.treePosition, output.treeSize);
  std::vector<MenuNode*> sources;
  tree->collectDescendantsByType(MediaSource::kTypeName, sources);
  // Three titles with two sources each, then the menu video, which comes last because MenuTracks
  // was hung after the titles. The pointers lead into `tree`, so it must stay alive while they are
  // used. The third title has no position and keeps the 0 it was written with.
  ASSERT_EQ(sources.size(), 7u);
  const uint64_t offsets[] = {0, 0, kSecondTitle, kSecondTitle, 0, 0};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(static_cast<MediaSource*>(sources[i])->getOffset(), offsets[i]) << i;
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"Title 2 has no title position, its media offsets stay, in the menu tree" +
                                     at(output.treePosition, output)});
}

TEST(MenuPatch, DamagedOrMisplacedTreesFailAndChangeNothing) {
  struct Case {
    const char* what;
    int64_t positionShift;  // from the true MENU position
    // Offset 4 is the tree's size field, 8 the first byte behind its header. Read as
    // little-endian, the two damaged sizes are 65535, more than is left of the file, and
    // 4294967295, which plus the 8 header bytes wraps to 7 in 32-bit arithmetic and would seem to
    // fit.
    size_t damageAt;        // from the true MENU position; SIZE_MAX for none
    std::vector<uint8_t> damage;
    std::string message;  // after the shifted position is appended
  } cases[] = {
      {"a size past the end of the file",
       0,
       4,
       {0xFF, 0xFF, 0x00, 0x00},
       "The menu tree reaches past the end of the file"},
      {"a size that wraps in 32 bits",
       0,
       4,
       {0xFF, 0xFF, 0xFF, 0xFF},
       "The menu tree reaches past the end of the file"},
      {"a position that is not a tree", -2, SIZE_MAX, {}, "No menu tree"},
      {"a position past the end of the file", 1 << 20, SIZE_MAX, {}, "No menu tree"},
      {"a record that does not decode", 0, 8 + 8 + 4 + 4 + 4, {'X', 'X', 'X', 'X'}, "The menu tree cannot be read"},
      {"a menu link the encoder never writes", 0, 8, {1}, "The menu tree holds bytes that cannot be rewritten"},
  };
  for (const Case& c : cases) {
    Output output;
    Bytes damaged = output.original;
    if (c.damageAt != SIZE_MAX) {
      std::copy(c.damage.begin(), c.damage.end(),
                damaged.begin() + static_cast<long>(output.treePosition + c.damageAt));
      ASSERT_TRUE(avitest::writeFile(output.path, damaged));
    }
    const uint64_t position = output.treePosition + c.positionShift;
    const std::string message = failureOf(output, {position}, {0, kSecondTitle});
    // Only the start is compared, since the position follows it; the next check looks for that
    // position anywhere in the message.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.what << ": " << message;
    EXPECT_NE(message.find(at(position, output)), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(output.bytes(), damaged) << c.what;
  }
}

TEST(MenuPatch, AnOutputThatCannotBeOpenedFailsOnlyWhenThereIsATreeToPatch) {
  ScratchFolder scratch;
  const std::string missing = scratch.file("missing.pemu");
  // With no tree positions the missing file causes no error, as there is nothing to patch in it.
  EXPECT_NO_THROW(patchMenuChunks(membertest::wide(missing), {}, {0}));
  try {
    patchMenuChunks(membertest::wide(missing), {24}, {0});
    FAIL() << "no exception";
  } catch (const PemuException& e) {
    EXPECT_EQ(e.getMessage(), "Unable to open file : " + missing + " in PemuMediaGenerator::patchMenuChunks");
  }
}

TEST(MenuPatch, AShortWriteFails) {
  Output output;
  // The parent builds the output before the limit is set, as the file is longer than the limit and
  // the child could not write it. The child can still read it, so the call gets as far as the
  // write.
  const std::string expected = "Unable to write the menu tree" + at(output.treePosition, output);
  // The child process may not write at or past the start of the tree.
  EXPECT_EXIT(
      {
        membertest::limitFileSize(output.treePosition);
        std::_Exit(failureOf(output, {output.treePosition}, {0, kSecondTitle}) == expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(MenuPatch, PositionsBeyond2GiBArePrintedWhole) {
  Output output;
  // The same menu chunk, moved behind 3 GiB of (sparse) title data.
  const uint64_t chunkStart = (uint64_t{3} << 30) + 6;
  // Begins with the RIFF header, so the tree is again 24 bytes in: at 3221225478 + 24 =
  // 3221225502, more than a signed 32-bit value can hold.
  const Bytes chunk(output.original.begin() + kTitleData, output.original.end());
  {
    // Truncating drops the old content, and writing at chunkStart leaves a gap that reads as
    // zeros. The block closes the descriptor before patchMenuChunks opens the file.
    platform::UniqueFd fd(platform::openFile(output.path, platform::OpenMode::WriteTruncate));
    ASSERT_TRUE(fd.valid());
    if (!platform::writeFullyAt(fd.get(), chunk.data(), chunk.size(), static_cast<int64_t>(chunkStart))) {
      GTEST_SKIP() << "the file system refuses sparse files past 2 GiB";
    }
  }
  const uint64_t tree = chunkStart + 24;
  testing::internal::CaptureStdout();
  patchMenuChunks(output.widePath(), {tree}, {0, kSecondTitle});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "at MENU " + std::to_string(tree) + "\nafter size " + std::to_string(tree + 8) + "\n");
  // The patch went to the file alone; the node in memory keeps its offset in the chunk file.
  EXPECT_EQ(output.menuVideo->getOffset(), 12 + output.treeSize);
  platform::removeFile(output.path);
}
