#include "muxer/menu_chunk_file.h"

#include "muxer/file_handle.h"
#include "muxer/node_walk.h"
#include "muxer/source_location.h"
#include "project/menu_chunk.h"
#include "project/menu_nodes.h"
#include "support/exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr size_t kCopyBlockSize = 1 << 20;
constexpr std::string_view kInWriteMenuChunk = " in PemuMediaGenerator::writeMenuChunk";

std::vector<MediaSource*> menuVideos(const MenuNode& root) {
  std::vector<MediaSource*> videos;
  for (MenuNode* media : root.getChildrenByType(Media::kTypeName)) {
    for (MediaSource* source : descendantsOf<MediaSource>(*media)) {
      if (source->getMediaType() == u"menuAvi") videos.push_back(source);
    }
  }
  return videos;
}

// The tree behind the chunk file's LIST header, the header filled in.
std::vector<uint8_t> listBlock(const MenuNode& root, uint64_t videoBytes) {
  std::vector<uint8_t> block = MenuChunkUtility::serialize(root, kMenuChunkTreeOffset);
  std::memcpy(block.data(), "LIST", 4);
  MenuChunkUtility::putU32LE(block.data() + 4, static_cast<uint32_t>(block.size() - 8 + videoBytes));
  std::memcpy(block.data() + 8, "PMNU", 4);
  return block;
}

void writeAll(FileHandle* file, const uint8_t* bytes, size_t count, const std::string& path) {
  if (fileWrite(file, bytes, static_cast<uint32_t>(count)) != count) {
    throw PemuException("Unable to write to file : " + path + std::string(kInWriteMenuChunk) + " (" +
                        std::strerror(errno) + ")");
  }
}

// Copies the menu video behind the chunk file written so far, "MRIF" in place of its first four bytes.
void copyMenuVideo(FileHandle* chunk, const std::string& chunkPath, const MediaSource& video,
                   std::vector<uint8_t>& buffer, const GeneratorLogSink& log) {
  const std::string path = locationForMessage(video.getLocation());
  FileHandlePtr in(fileOpen(video.getLocation(), u"rb"));
  if (!in) {
    const std::string message = "Unable to open file : " + path + std::string(kInWriteMenuChunk);
    // A video that was not there when the sizes were taken has no bytes to miss.
    if (video.getSize() == 0) return logTo(log, message);
    throw PemuException(message);
  }
  uint64_t left = video.getSize();
  bool first = true;
  while (left > 0) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(left, buffer.size()));
    const uint32_t got = fileRead(in.get(), buffer.data(), want);
    if (got == 0) throw PemuException("Unable to read file : " + path + std::string(kInWriteMenuChunk));
    if (first) std::memcpy(buffer.data(), "MRIF", std::min<uint32_t>(got, 4));
    first = false;
    writeAll(chunk, buffer.data(), got, chunkPath);
    left -= got;
  }
}

void writeChunkFile(MenuNode& root, std::u16string_view chunkPath, bool& created, const GeneratorLogSink& log) {
  const std::string path = locationForMessage(chunkPath);
  const std::vector<MediaSource*> videos = menuVideos(root);
  uint64_t videoBytes = 0;
  for (MediaSource* video : videos) {
    const uint64_t size = fileSize(video->getLocation());
    if (size > kLargestMenuVideo) {
      throw PemuException("Menu video of 2 GiB or more : " + locationForMessage(video->getLocation()) +
                          std::string(kInWriteMenuChunk));
    }
    video->setSize(size);
    videoBytes += size;
  }

  // Sizes and offsets are fixed-width fields, so the tree's length is known before the offsets are.
  const uint64_t treeBytes = listBlock(root, videoBytes).size();
  if (treeBytes + videoBytes > kLargestMenuChunkFile) {
    throw PemuException("Menu chunk of 4 GiB or more : " + path + std::string(kInWriteMenuChunk));
  }
  uint64_t offset = treeBytes;
  for (MediaSource* video : videos) {
    video->setOffset(offset);
    offset += video->getSize();
  }
  const std::vector<uint8_t> block = listBlock(root, videoBytes);
  if (block.size() != treeBytes) {
    throw PemuException("The menu tree changed its length : " + path + std::string(kInWriteMenuChunk));
  }

  FileHandlePtr chunk(fileOpen(chunkPath, u"wb"));
  if (!chunk) throw PemuException("Unable to open file : " + path + std::string(kInWriteMenuChunk));
  created = true;
  writeAll(chunk.get(), block.data(), block.size(), path);
  std::vector<uint8_t> buffer(videos.empty() ? 0 : kCopyBlockSize);
  for (const MediaSource* video : videos) copyMenuVideo(chunk.get(), path, *video, buffer, log);
}

bool isPlainFile(std::u16string_view path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(locationToSystem(path), error));
}

}  // namespace

void writeMenuChunk(MenuNode& root, std::u16string_view chunkPath, const GeneratorLogSink& log) {
  bool created = false;
  try {
    writeChunkFile(root, chunkPath, created, log);
  } catch (const PemuException& e) {
    std::printf("PemuMediaGenerator::writeMenuChunk failed: %s\n", e.getMessage().c_str());
    std::fflush(stdout);
    logTo(log, e.getMessage());
    // An unfinished chunk file must not be appended to an output as if it were whole. Only a plain file made
    // here goes; a device or link given as the chunk path stays.
    if (created && isPlainFile(chunkPath)) fileDelete(chunkPath);
    throw;
  }
}
