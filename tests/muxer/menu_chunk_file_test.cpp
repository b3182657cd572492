/*
 * Runs writeMenuChunk over small project trees and checks both of its results: the chunk file,
 * read back as bytes, and the sizes and offsets it stores in the MediaSource nodes. The file is a
 * 12-byte LIST header, the serialized tree, then the menu videos in tree order. Expected positions
 * come from the tree size measured before the call, which works because filling in sizes and
 * offsets does not change the serialized length. Failing calls go through failureOf, which turns
 * the exception into a string to compare.
 */
#include "muxer/menu_chunk_file.h"

#include "project/menu_chunk.h"
#include "support/exceptions.h"
#include "support/file_routines.h"
#include "tests/muxer/collected_lines.h"
#include "tests/muxer/member_fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using avitest::Bytes;
using membertest::addSource;
using membertest::addTrack;
using treetest::hang;

namespace {

// A menu video: "RIFF" and then bytes that tell one video from another.
Bytes menuVideoBytes(size_t size, uint8_t seed) {
  Bytes bytes(size);
  // The cast keeps the value modulo 256, so seeds 1 and 2 differ at each index from 4 on: at index
  // 4 they give 29 and 30.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  std::memcpy(bytes.data(), "RIFF", std::min<size_t>(size, 4));
  return bytes;
}

uint32_t le32(const Bytes& bytes, size_t offset) { return MenuChunkUtility::getU32LE(bytes.data() + offset); }

// The range is not checked here, so the tests assert the chunk's size before they slice it.
Bytes slice(const Bytes& bytes, size_t offset, size_t size) {
  return Bytes(bytes.begin() + offset, bytes.begin() + offset + size);
}

// root -> Media -> MenuTracks (menu videos) and a Title with its feature source.
struct MenuProject {
  // Members are initialised in this order and the hang calls need their parent to exist, so root
  // stays first and media comes before its two children.
  PemuMediaManager root;
  Media* media = hang<Media>(root);
  MenuTracks* menuTracks = hang<MenuTracks>(*media);
  Title* title = hang<Title>(*media);

  // The tests never create the feature file. writeMenuChunk leaves sources of this type alone, so
  // the name is enough and nothing is logged for it.
  explicit MenuProject(const std::string& featurePath) {
    MediaSource* feature = addSource(*title, featurePath, u"featureAvi");
    addTrack(*title, *feature, u"video", u"00dc");
  }
  MediaSource* addMenuVideo(const std::string& path) { return addSource(*menuTracks, path, u"menuAvi"); }
};

// Returns the text of the exception, or "no exception" so that an unexpected success shows up as a
// plain mismatch. Stdout is captured because a failure is also printed there; pass `printed` to
// check that text.
std::string failureOf(MenuNode& root, const std::u16string& chunkPath, std::string* printed = nullptr) {
  testing::internal::CaptureStdout();
  std::string message = "no exception";
  try {
    writeMenuChunk(root, chunkPath);
  } catch (const PemuException& e) {
    message = e.getMessage();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  if (printed) *printed = out;
  return message;
}

// A file of the given size whose blocks are never written (it takes no room on disk).
void makeSparseFile(const std::string& path, uint64_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(ftruncate(fileno(file), static_cast<off_t>(size)), 0);
  std::fclose(file);
}

}  // namespace

TEST(MenuChunkFile, WithoutMenuVideosTheFileIsTheListHeaderAndTheTree) {
  ScratchFolder scratch;
  MenuProject project(scratch.file("feature.avi"));
  const std::string chunkPath = scratch.file("tailChunk.tmp");
  writeMenuChunk(project.root, membertest::wide(chunkPath));

  const Bytes chunk = avitest::readFile(chunkPath);
  const Bytes tree = MenuChunkUtility::serialize(project.root);
  ASSERT_EQ(chunk.size(), 12 + tree.size());
  EXPECT_EQ(slice(chunk, 0, 4), avitest::bytesOf("LIST"));
  // The size field leaves out the tag and itself: it counts the 4 bytes of "PMNU" plus the tree, 8
  // less than the file.
  EXPECT_EQ(le32(chunk, 4), 4 + tree.size());
  EXPECT_EQ(slice(chunk, 8, 4), avitest::bytesOf("PMNU"));
  EXPECT_EQ(slice(chunk, 12, tree.size()), tree);
}

TEST(MenuChunkFile, MenuVideosFollowTheTreeAsMrifCopiesWithTheirSizesAndOffsets) {
  ScratchFolder scratch;
  MenuProject project(scratch.file("feature.avi"));
  const Bytes first = menuVideoBytes(1000, 1), second = menuVideoBytes(2000, 2);
  ASSERT_TRUE(avitest::writeFile(scratch.file("menu1.avi"), first));
  ASSERT_TRUE(avitest::writeFile(scratch.file("menu2.avi"), second));
  MediaSource* video1 = project.addMenuVideo(scratch.file("menu1.avi"));
  MediaSource* video2 = project.addMenuVideo(scratch.file("menu2.avi"));
  const uint64_t treeSize = MenuChunkUtility::serialize(project.root).size();

  const std::string chunkPath = scratch.file("tailChunk.tmp");
  writeMenuChunk(project.root, membertest::wide(chunkPath));

  EXPECT_EQ(video1->getSize(), 1000u);
  EXPECT_EQ(video2->getSize(), 2000u);
  // The first copy starts right behind header and tree. The second starts at 12 + 1000 = 1012 and
  // the file ends at 1012 + 2000 = 3012, so the LIST size is 3012 - 8 = 3004, each plus the tree.
  EXPECT_EQ(video1->getOffset(), 12 + treeSize);
  EXPECT_EQ(video2->getOffset(), 1012 + treeSize);
  const Bytes chunk = avitest::readFile(chunkPath);
  ASSERT_EQ(chunk.size(), 3012 + treeSize);
  EXPECT_EQ(le32(chunk, 4), 3004 + treeSize);
  // The tree in the file carries the sizes and offsets.
  EXPECT_EQ(slice(chunk, 12, treeSize), MenuChunkUtility::serialize(project.root));
  for (const auto& [video, bytes] : {std::pair{video1, first}, std::pair{video2, second}}) {
    const Bytes copy = slice(chunk, video->getOffset(), bytes.size());
    // Only the tag differs from the source file, "MRIF" for "RIFF"; the rest is copied unchanged.
    EXPECT_EQ(slice(copy, 0, 4), avitest::bytesOf("MRIF"));
    EXPECT_EQ(slice(copy, 4, bytes.size() - 4), slice(bytes, 4, bytes.size() - 4));
  }
}

TEST(MenuChunkFile, OnlyMenuVideosBelowTheMediaListAreCopied) {
  ScratchFolder scratch;
  MenuProject project(scratch.file("feature.avi"));
  ASSERT_TRUE(avitest::writeFile(scratch.file("menu.avi"), menuVideoBytes(100, 3)));
  // All three sources name the same existing file, so only the media type and the place in the
  // tree decide. A Title below Media counts as much as MenuTracks; a Title hung directly on the
  // root does not.
  MediaSource* underTitle = addSource(*project.title, scratch.file("menu.avi"), u"menuAvi");
  MediaSource* outsideMedia = addSource(*hang<Title>(project.root), scratch.file("menu.avi"), u"menuAvi");
  MediaSource* notAMenu = addSource(*project.menuTracks, scratch.file("menu.avi"), u"featureAvi");
  const uint64_t treeSize = MenuChunkUtility::serialize(project.root).size();

  const std::string chunkPath = scratch.file("chunk.tmp");
  writeMenuChunk(project.root, membertest::wide(chunkPath));
  EXPECT_EQ(underTitle->getSize(), 100u);
  EXPECT_EQ(underTitle->getOffset(), 12 + treeSize);
  for (const MediaSource* source : {outsideMedia, notAMenu}) {
    EXPECT_EQ(source->getSize(), 0u);
    EXPECT_EQ(source->getOffset(), 0u);
  }
  EXPECT_EQ(avitest::readFile(chunkPath).size(), 112 + treeSize);
}

TEST(MenuChunkFile, AMissingMenuVideoIsEmptyAndLogged) {
  ScratchFolder scratch;
  MenuProject project(scratch.file("feature.avi"));
  const std::string missing = scratch.file("missing.avi");
  ASSERT_TRUE(avitest::writeFile(scratch.file("menu.avi"), menuVideoBytes(10, 4)));
  MediaSource* gone = project.addMenuVideo(missing);
  MediaSource* present = project.addMenuVideo(scratch.file("menu.avi"));
  const uint64_t treeSize = MenuChunkUtility::serialize(project.root).size();

  CollectedLines log;
  const std::string chunkPath = scratch.file("chunk.tmp");
  writeMenuChunk(project.root, membertest::wide(chunkPath), log.sink());
  EXPECT_EQ(gone->getSize(), 0u);
  // The missing video adds no bytes but still gets the current write position, so the next video
  // has the same offset. The file ends at 12 + 10 = 22 bytes plus the tree, and the call returns
  // without an exception.
  EXPECT_EQ(gone->getOffset(), 12 + treeSize);
  EXPECT_EQ(present->getOffset(), 12 + treeSize);
  EXPECT_EQ(avitest::readFile(chunkPath).size(), 22 + treeSize);
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"Unable to open file : " + missing + " in PemuMediaGenerator::writeMenuChunk"});
}

TEST(MenuChunkFile, SizesThatDoNotFitTheir32BitFieldsAreRefused) {
  ScratchFolder scratch;
  const std::string huge = scratch.file("huge.avi"), large = scratch.file("large.avi");
  // At 2^31 bytes a video is refused by itself; one byte less passes that check. Two of the
  // smaller ones add up to 2^32 - 2, and with the 4 bytes of "PMNU" and the tree the LIST size no
  // longer fits 32 bits.
  makeSparseFile(huge, uint64_t{1} << 31);
  makeSparseFile(large, (uint64_t{1} << 31) - 1);
  struct Case {
    std::vector<std::string> videos;
    std::string message;
  } cases[] = {
      {{huge}, "Menu video of 2 GiB or more : " + huge + " in PemuMediaGenerator::writeMenuChunk"},
      {{large, large},
       "Menu chunk of 4 GiB or more : " + scratch.file("chunk.tmp") + " in PemuMediaGenerator::writeMenuChunk"},
  };
  for (const Case& c : cases) {
    MenuProject project(scratch.file("feature.avi"));
    for (const std::string& video : c.videos) project.addMenuVideo(video);
    std::string printed;
    EXPECT_EQ(failureOf(project.root, membertest::wide(scratch.file("chunk.tmp")), &printed), c.message);
    EXPECT_EQ(printed, "PemuMediaGenerator::writeMenuChunk failed: " + c.message + "\n");
    EXPECT_FALSE(fileExists(scratch.file("chunk.tmp")));
  }
}

TEST(MenuChunkFile, AChunkFileThatCannotBeCreatedFails) {
  ScratchFolder scratch;
  MenuProject project(scratch.file("feature.avi"));
  // Opening fails because the folder does not exist. Unlike a missing menu video, which is logged
  // and skipped, this ends the call with an exception.
  const std::string chunkPath = scratch.file("no-such-folder/chunk.tmp");
  EXPECT_EQ(failureOf(project.root, membertest::wide(chunkPath)),
            "Unable to open file : " + chunkPath + " in PemuMediaGenerator::writeMenuChunk");
}

TEST(MenuChunkFile, AShortWriteFailsAndLeavesNoChunkFile) {
  ScratchFolder scratch;
  MenuProject project(scratch.file("feature.avi"));
  // These 20000 bytes exceed the limit of 8192 set below by themselves, whatever the size of the
  // tree.
  ASSERT_TRUE(avitest::writeFile(scratch.file("menu.avi"), menuVideoBytes(20000, 5)));
  project.addMenuVideo(scratch.file("menu.avi"));
  const std::string chunkPath = scratch.file("chunk.tmp");
  // The child reports through its exit code, 0 only if this message matches and no chunk file is
  // left, as gtest failures inside it would not reach the parent.
  const std::string expected =
      "Unable to write to file : " + chunkPath + " in PemuMediaGenerator::writeMenuChunk (File too large)";
  // The child process may not grow files past 8 KiB, so the copy of the menu video comes out short.
  EXPECT_EXIT(
      {
        membertest::limitFileSize(8192);
        const std::string message = failureOf(project.root, membertest::wide(chunkPath));
        std::_Exit(message == expected && !fileExists(chunkPath) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
