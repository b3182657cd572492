// The title writer: one Title of the project muxed into the output by the muxing library.

#include "muxer/file_handle.h"
#include "muxer/header_menu.h"
#include "muxer/media_generator.h"
#include "muxer/menu_chunk_file.h"
#include "muxer/muxing_library.h"
#include "muxer/node_walk.h"
#include "muxer/source_location.h"
#include "project/menu_chunk.h"
#include "project/menu_nodes.h"
#include "project/metadata/metadata_wrapper.h"
#include "project/metadata_nodes.h"
#include "support/exceptions.h"
#include "support/file_routines.h"
#include "support/log_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kInWriteTitle = " in PemuMediaGenerator::writeTitle";
// The library takes stream selectors "--a0" to "--a6" (and "--b0" to "--b6").
constexpr uint8_t kHighestStreamSelector = 6;
constexpr size_t kCopyBlockSize = 1 << 20;
constexpr uint32_t kRiffHeaderSize = 12;

// The header menu could not be built; that is reported already, and the run ends.
struct HeaderMenuSkipped {};

std::string fileMessage(std::string_view what, std::u16string_view path) {
  return std::string(what) + locationForMessage(path) + std::string(kInWriteTitle);
}

// One option per selected stream ("--a0 FILE --a3 FILE"), or the whole file ("-a FILE") when none is selected.
void addStreamArguments(std::vector<std::string>& arguments, char kind, const std::vector<uint8_t>& selectors,
                        const MediaSource& source, const GeneratorLogSink& log) {
  const std::string location = locationToSystem(source.getLocation());
  if (selectors.empty()) {
    arguments.insert(arguments.end(), {std::string("-") + kind, location});
    return;
  }
  for (uint8_t selector : selectors) {
    if (selector > kHighestStreamSelector) {
      logTo(log, "Stream " + std::to_string(selector) + " cannot be selected, only streams 0 to 6 of file : " +
                     locationForMessage(source.getLocation()) + std::string(kInWriteTitle));
      continue;
    }
    arguments.insert(arguments.end(), {std::string("--") + kind + std::to_string(selector), location});
  }
}

// The number of menus of the project: its LanguageMenus, or, when it has none, its PemuMediaMenus.
size_t menuCount(const MenuNode& root) {
  const size_t languageMenus = descendantsOf<LanguageMenus>(root).size();
  return languageMenus > 0 ? languageMenus : descendantsOf<PemuMediaMenu>(root).size();
}

// The metadata chunk file of the n-th MetaData node. With an empty work folder the files go into the current
// folder; every node has a file of its own.
std::u16string metadataFile(const std::u16string& workFolder, size_t n) {
  const std::u16string folder = workFolder.empty() ? u"." : workFolder;
  if (n == 0) return folder + u"/metadata_temp.bin";
  return folder + u"/metadata_temp_" + locationFromSystem(std::to_string(n + 1)) + u".bin";
}

// Appends the chunk file to the output inside a RIFF "menu" chunk (no pad byte follows an odd size) and gives
// where the MENU tree lands: behind the RIFF header and the chunk file's own LIST header.
uint64_t appendMenuChunk(const std::u16string& outputPath, const std::u16string& chunkPath) {
  FileHandlePtr chunk(fileOpen(chunkPath, u"rb"));
  if (!chunk) throw PemuException(fileMessage("Unable to open file : ", chunkPath));
  const uint64_t chunkSize = fileSize(chunkPath);
  if (chunkSize > kLargestMenuChunkFile) throw PemuException(fileMessage("Menu chunk of 4 GiB or more : ", chunkPath));
  FileHandlePtr output(fileOpen(outputPath, u"ab"));
  if (!output) throw PemuException(fileMessage("Unable to open file : ", outputPath));
  const int64_t start = fileSeek(output.get(), 0, 2);
  if (start < 0) throw PemuException(fileMessage("Unable to open file : ", outputPath));

  uint8_t header[kRiffHeaderSize];
  std::memcpy(header, "RIFF", 4);
  MenuChunkUtility::putU32LE(header + 4, static_cast<uint32_t>(chunkSize + 4));
  std::memcpy(header + 8, "menu", 4);
  if (fileWrite(output.get(), header, sizeof header) != sizeof header) {
    throw PemuException(fileMessage("Unable to write to file : ", outputPath));
  }

  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(chunkSize, kCopyBlockSize)));
  uint64_t copied = 0;
  while (copied < chunkSize) {
    const auto want = static_cast<uint32_t>(std::min<uint64_t>(chunkSize - copied, buffer.size()));
    const uint32_t got = fileRead(chunk.get(), buffer.data(), want);
    if (got == 0) break;
    const uint32_t written = fileWrite(output.get(), buffer.data(), got);
    if (written != got) {
      std::printf("Unable to write to file, bytesWritten: %u do not match %u\n", written, got);
      std::fflush(stdout);
      throw PemuException(fileMessage("Unable to write to file : ", outputPath));
    }
    copied += got;
  }
  if (copied != chunkSize) throw PemuException(fileMessage("Unable to read file : ", chunkPath));
  return static_cast<uint64_t>(start) + kRiffHeaderSize + kMenuChunkTreeOffset;
}

}  // namespace

int64_t PemuMediaGenerator::writeTitle(MenuNode& root, MenuNode& title, const std::u16string& outputPath,
                                       const std::u16string& headerMenuFolder, const std::u16string& workFolder,
                                       int32_t titleIndex, ProgressCallback callback, void* context,
                                       std::vector<uint64_t>& menuPositions) {
  try {
    return muxTitle(root, title, outputPath, headerMenuFolder, workFolder, titleIndex, callback, context,
                    menuPositions);
  } catch (const HeaderMenuSkipped&) {
    throw PemuException("Check Log for errors");
  } catch (const PemuException& e) {
    logMessage(e.getMessage());
    throw PemuException("Check Log for errors");
  } catch (...) {
    logMessage("PemuMediaGenerator::writeTitle failed: Unknown exception");
    throw PemuException("Check Log for errors " + logManager_.getLogFileName());
  }
}

int64_t PemuMediaGenerator::muxTitle(MenuNode& root, MenuNode& title, const std::u16string& outputPath,
                                     const std::u16string& headerMenuFolder, const std::u16string& workFolder,
                                     int32_t titleIndex, ProgressCallback callback, void* context,
                                     std::vector<uint64_t>& menuPositions) {
  const GeneratorLogSink log = logSink();
  const std::vector<MediaSource*> sources = descendantsOf<MediaSource>(title);
  int32_t groups = 1;
  for (const MediaSource* source : sources) groups = std::max(groups, source->getSourceGroup() + 1);

  std::vector<std::string> arguments = {"joindle.dll", "-o", locationToSystem(outputPath), "-W", "1"};
  bool toldFormatsDiffer = false;
  for (int32_t group = 0; group < groups; ++group) {
    for (MediaSource* source : sources) {
      if (source->getSourceGroup() != group) continue;
      if (!formatsDiffer_) formatsDiffer_ = formatCheck_.checkSourceFormat(*source);
      const std::u16string& type = source->getMediaType();
      const std::string location = locationToSystem(source->getLocation());
      if (type == u"featureAvi") {
        arguments.insert(arguments.end(), {group == 0 ? "--remux" : "--joinFile", location});
      } else if (type == u"featureVideo") {
        arguments.insert(arguments.end(), {"-v", location});
      } else if (type == u"featureAudio") {
        addStreamArguments(arguments, 'a', listAudioStreamSelectors(title, *source, log), *source, log);
      } else if (type == u"featureSubtitle") {
        addStreamArguments(arguments, 'b', listSubtitleStreamSelectors(title, *source, log), *source, log);
      }
      if (formatsDiffer_ && !toldFormatsDiffer) {
        arguments.insert(arguments.end(), {"-U", "1"});
        toldFormatsDiffer = true;
      }
    }
  }
  // A joined source's media become part of the first group's streams; it has no place of its own in the output,
  // nor in the menu chunk. It leaves the tree only now: every group's walk above looks at every source.
  for (MediaSource* source : sources) {
    if (source->getSourceGroup() <= 0) continue;
    source->getParent()->removeChild(source);
    delete source;
  }

  std::u16string chunkToAppend;
  if (titleIndex == 0) {
    const std::vector<std::string> metadata = metadataArguments(root, workFolder);
    arguments.insert(arguments.end(), metadata.begin(), metadata.end());
    const std::u16string tailChunk = runFolder_.file(u"tailChunk.tmp");
    ::writeMenuChunk(root, tailChunk, log);
    if (menuCount(root) > 0) chunkToAppend = tailChunk;
    if (!headerMenuFolder.empty()) {
      const std::u16string headerChunk = writeHeaderMenuChunk(root, headerMenuFolder, workFolder);
      arguments.insert(arguments.end(), {"-h", locationToSystem(headerChunk)});
      if (chunkToAppend.empty()) chunkToAppend = headerChunk;
    }
  } else {
    arguments.insert(arguments.end(), {"-j", "1"});
  }

  const int result = callMuxingLibrary(arguments, callback, context, muxingLibraryFolder_);
  if (result != 0) {
    throw PemuException("Joindle failed with result " + std::to_string(result) +
                        " for file : " + locationForMessage(outputPath));
  }
  outputStarted_ = true;

  if (titleIndex == 0) {
    // The library put the header menu's chunk file into the output as it is.
    if (!headerMenuFolder.empty()) {
      menuPositions.push_back(static_cast<uint64_t>(HeaderMenu::findMenuStart(outputPath, 0)));
    }
    if (!chunkToAppend.empty()) menuPositions.push_back(appendMenuChunk(outputPath, chunkToAppend));
  }
  return static_cast<int64_t>(fileSize(outputPath));
}

std::vector<std::string> PemuMediaGenerator::metadataArguments(MenuNode& root, const std::u16string& workFolder) {
  std::vector<std::string> arguments;
  const std::vector<MetaData*> nodes = descendantsOf<MetaData>(root);
  for (size_t n = 0; n < nodes.size(); ++n) {
    const std::u16string path = metadataFile(workFolder, n);
    MetadataWrapper().writeMetadataChunk(*nodes[n], path);
    arguments.insert(arguments.end(), {"-M", locationToSystem(path)});
  }
  return arguments;
}

std::u16string PemuMediaGenerator::writeHeaderMenuChunk(MenuNode& root, const std::u16string& headerMenuFolder,
                                                        const std::u16string& workFolder) {
  try {
    const std::u16string headerXml = workFolder + u"headerChunk.xml";
    HeaderMenu(*this).writeHeaderMenu(headerXml, root, headerMenuFolder, workFolder);
    const std::u16string headerChunk = runFolder_.file(u"headerChunk.tmp");
    writeMenuChunk(headerXml, headerChunk);
    return headerChunk;
  } catch (const PemuException& e) {
    logMessage(e.getMessage());
    std::printf("Skipping header chunk, see log\n");
    std::fflush(stdout);
    throw HeaderMenuSkipped{};
  }
}

void PemuMediaGenerator::writeMenuChunk(const std::u16string& xmlPath, const std::u16string& chunkPath) {
  const std::unique_ptr<MenuNode> tree = parseProjectXml(xmlPath);
  if (!tree) throw PemuException("Unable to read a menu tree from file : " + locationForMessage(xmlPath));
  ::writeMenuChunk(*tree, chunkPath, logSink());
}
