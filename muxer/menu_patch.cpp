/*
 * Rewrites the media offsets of MENU records in place, one record after another through a single
 * open file. Each record is read and bounds-checked, decoded into a tree and proved to encode back
 * unchanged, given its new offsets, encoded again and written over its old bytes. Nothing around a
 * record is moved, so its length must stay the same from the first step to the last.
 */
#include "muxer/menu_patch.h"

#include "muxer/file_handle.h"
#include "muxer/menu_chunk_file.h"
#include "muxer/node_walk.h"
#include "muxer/source_location.h"
#include "project/menu_chunk.h"
#include "project/menu_nodes.h"
#include "support/exceptions.h"
#include "support/text_convert.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int64_t kRecordHeaderSize = 8;

std::string where(uint64_t position, const std::string& path) {
  return " at offset " + std::to_string(position) + " of file : " + path;
}

// The record of the MENU tree at `position`, header included, checked to lie wholly inside the file.
std::vector<uint8_t> readTree(FileHandle* file, uint64_t position, int64_t fileEnd, const std::string& path) {
  uint8_t header[kRecordHeaderSize];
  // The first comparison keeps the unsigned subtraction from wrapping. In a file of 100 bytes,
  // position 92 leaves exactly 8 and passes, 93 leaves 7 and fails, and 101 does not reach the
  // subtraction.
  const bool headerInFile =
      position <= static_cast<uint64_t>(fileEnd) && static_cast<uint64_t>(fileEnd) - position >= kRecordHeaderSize;
  if (!headerInFile || fileSeek(file, static_cast<int64_t>(position), 0) < 0 ||
      fileRead(file, header, sizeof header) != sizeof header || std::memcmp(header, "MENU", 4) != 0) {
    throw PemuException("No menu tree" + where(position, path));
  }
  // Positions print whole, whatever the size of the file.
  std::printf("after size %" PRIu64 "\n", position + kRecordHeaderSize);
  const uint32_t size = MenuChunkUtility::getU32LE(header + 4);
  // Checked before the buffer is made, so that a false length cannot ask for up to 4 GiB. In a
  // file of 1000 bytes with the record at 900, the largest length accepted is 92.
  if (size > static_cast<uint64_t>(fileEnd) - position - kRecordHeaderSize) {
    throw PemuException("The menu tree reaches past the end of the file" + where(position, path));
  }
  std::vector<uint8_t> record(kRecordHeaderSize + size);
  std::memcpy(record.data(), header, sizeof header);
  // Carries on where the header read stopped, so no second seek is needed.
  if (fileRead(file, record.data() + kRecordHeaderSize, size) != size) {
    throw PemuException("Unable to read the menu tree" + where(position, path));
  }
  return record;
}

std::unique_ptr<MenuNode> parseTree(const std::vector<uint8_t>& record, uint64_t position, const std::string& path) {
  std::unique_ptr<MenuNode> tree;
  try {
    tree = MenuChunkUtility::parse(record.data(), record.size());
  } catch (const MenuException& e) {
    throw PemuException("The menu tree cannot be read" + where(position, path) + " : " + toNarrow(e.getMessage()));
  }
  // Only a tree that encodes back to its own bytes can be rewritten without changing more than its offsets.
  if (!MenuChunkUtility::serializesTo(*tree, record.data(), record.size())) {
    throw PemuException("The menu tree holds bytes that cannot be rewritten" + where(position, path));
  }
  return tree;
}

// Titles and title positions are paired by index, so the caller's list must follow the depth-first
// order of the Title nodes. A title's sources have their offset replaced, while menu videos have
// theirs shifted; patching the same tree twice would shift them twice.
void setMediaOffsets(MenuNode& tree, uint64_t position, const std::vector<uint64_t>& titlePositions,
                     const std::string& path, const GeneratorLogSink& log) {
  const std::vector<Title*> titles = descendantsOf<Title>(tree);
  for (size_t j = 0; j < titles.size(); ++j) {
    if (j >= titlePositions.size()) {
      logTo(log, "Title " + std::to_string(j) + " has no title position, its media offsets stay, in the menu tree" +
                     where(position, path));
      continue;
    }
    for (MediaSource* source : descendantsOf<MediaSource>(*titles[j])) source->setOffset(titlePositions[j]);
  }
  for (const MenuTracks* tracks : descendantsOf<MenuTracks>(tree)) {
    for (MediaSource* source : descendantsOf<MediaSource>(*tracks)) {
      // The tree's position less 12 is where the chunk file starts in the output. With the tree at
      // 5012 that start is 5000, and a stored offset of 300 becomes 5300.
      source->setOffset(source->getOffset() + position - kMenuChunkTreeOffset);
    }
  }
}

void patchTree(FileHandle* file, uint64_t position, int64_t fileEnd, const std::vector<uint64_t>& titlePositions,
               const std::string& path, const GeneratorLogSink& log) {
  std::printf("at MENU %" PRIu64 "\n", position);
  const std::vector<uint8_t> record = readTree(file, position, fileEnd, path);
  std::unique_ptr<MenuNode> tree = parseTree(record, position, path);
  setMediaOffsets(*tree, position, titlePositions, path, log);
  const std::vector<uint8_t> patched = MenuChunkUtility::serialize(*tree);
  // A longer record would overwrite what follows it and a shorter one would leave old bytes
  // behind, so this check has to come before the write.
  if (patched.size() != record.size()) {
    throw PemuException("The patched menu tree changed its length" + where(position, path));
  }
  if (fileSeek(file, static_cast<int64_t>(position), 0) < 0 ||
      fileWrite(file, patched.data(), static_cast<uint32_t>(patched.size())) != patched.size()) {
    throw PemuException("Unable to write the menu tree" + where(position, path));
  }
}

}  // namespace

void patchMenuChunks(std::u16string_view outputPath, const std::vector<uint64_t>& menuPositions,
                     const std::vector<uint64_t>& titlePositions, const GeneratorLogSink& log) {
  if (menuPositions.empty()) return;
  const std::string path = locationForMessage(outputPath);
  FileHandlePtr file(fileOpen(outputPath, u"r+b"));
  if (!file) throw PemuException("Unable to open file : " + path + " in PemuMediaGenerator::patchMenuChunks");
  // Measured once for all trees: patching keeps each record's length, so the end of the file does
  // not move.
  const int64_t fileEnd = fileSeek(file.get(), 0, 2);
  if (fileEnd < 0) throw PemuException("Unable to open file : " + path + " in PemuMediaGenerator::patchMenuChunks");
  for (uint64_t position : menuPositions) {
    patchTree(file.get(), position, fileEnd, titlePositions, path, log);
  }
  std::fflush(stdout);
}
