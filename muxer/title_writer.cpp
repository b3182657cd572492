/*
 * Muxes one title into the output file by building an argument list for the muxing library and
 * calling it. writeTitle wraps muxTitle and turns each failure into one kind of exception. The
 * first title also brings the metadata files and the menu chunks, and the places where menus land
 * are added to the caller's list; later titles go into the same output, so title 0 has to be
 * written first. The tree changes on the way: joined sources are deleted once their arguments are
 * made.
 */
#include "muxer/title_writer.h"

#include "muxer/file_handle.h"
#include "muxer/header_menu.h"
#include "muxer/menu_chunk_file.h"
#include "muxer/muxing_library.h"
#include "muxer/node_walk.h"
#include "muxer/project_xml_file.h"
#include "muxer/source_checks.h"
#include "muxer/source_location.h"
#include "project/menu_chunk.h"
#include "project/menu_nodes.h"
#include "project/metadata/metadata_wrapper.h"
#include "project/metadata_nodes.h"
#include "support/exceptions.h"
#include "support/file_routines.h"
#include "support/log_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kInWriteTitle = " in PemuMediaGenerator::writeTitle";
// The library takes stream selectors "--a0" to "--a6" (and "--b0" to "--b6").
constexpr uint8_t kHighestStreamSelector = 6;
constexpr size_t kCopyBlockSize = 1 << 20;
// 4 bytes "RIFF", 4 bytes size, 4 bytes "menu".
constexpr uint32_t kRiffHeaderSize = 12;

// The header menu could not be built; that is reported already, and the run ends.
struct HeaderMenuSkipped {
  // The message for writeTitle's own exception; a separate type keeps the error from being logged
  // twice.
  std::string cause;
};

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
    // Such a stream is logged and left out, not treated as an error; a list of nothing else adds
    // no option at all.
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
  // An empty folder with "/" behind it would name the root of the file system, hence ".". The
  // first file has no number, the second is metadata_temp_2.bin.
  const std::u16string folder = workFolder.empty() ? u"." : workFolder;
  if (n == 0) return folder + u"/metadata_temp.bin";
  return folder + u"/metadata_temp_" + locationFromSystem(std::to_string(n + 1)) + u".bin";
}

// Appends the chunk file to the output inside a RIFF "menu" chunk (no pad byte follows an odd size) and gives
// where the MENU tree lands: behind the RIFF header and the chunk file's own LIST header.
// Failures name the output as `outputName`, and say why a write failed.
uint64_t appendMenuChunk(const std::u16string& outputPath, const std::u16string& outputName,
                         const std::u16string& chunkPath) {
  const auto writeFailed = [&] {
    return PemuException(fileMessage("Unable to write to file : ", outputName) + " (" + std::strerror(errno) + ")");
  };
  FileHandlePtr chunk(fileOpen(chunkPath, u"rb"));
  if (!chunk) throw PemuException(fileMessage("Unable to open file : ", chunkPath));
  const uint64_t chunkSize = fileSize(chunkPath);
  // The RIFF size field has 32 bits, so the size is checked before the output is opened.
  if (chunkSize > kLargestMenuChunkFile) throw PemuException(fileMessage("Menu chunk of 4 GiB or more : ", chunkPath));
  FileHandlePtr output(fileOpen(outputPath, u"ab"));
  if (!output) throw PemuException(fileMessage("Unable to open file : ", outputName));
  // The offset of the end is where the new header lands, and the position returned is counted from
  // it.
  const int64_t start = fileSeek(output.get(), 0, 2);
  if (start < 0) throw PemuException(fileMessage("Unable to open file : ", outputName));

  uint8_t header[kRiffHeaderSize];
  std::memcpy(header, "RIFF", 4);
  // The size leaves out the first 8 bytes but counts the 4 of "menu": a chunk file of 1000 bytes
  // gives 1004.
  MenuChunkUtility::putU32LE(header + 4, static_cast<uint32_t>(chunkSize + 4));
  std::memcpy(header + 8, "menu", 4);
  if (fileWrite(output.get(), header, sizeof header) != sizeof header) {
    throw writeFailed();
  }

  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(chunkSize, kCopyBlockSize)));
  uint64_t copied = 0;
  while (copied < chunkSize) {
    const auto want = static_cast<uint32_t>(std::min<uint64_t>(chunkSize - copied, buffer.size()));
    const uint32_t got = fileRead(chunk.get(), buffer.data(), want);
    // A read that ends early leaves the loop, and the comparison after it turns the shortfall into
    // an exception.
    if (got == 0) break;
    const uint32_t written = fileWrite(output.get(), buffer.data(), got);
    if (written != got) {
      std::printf("Unable to write to file, bytesWritten: %u do not match %u\n", written, got);
      std::fflush(stdout);
      throw writeFailed();
    }
    copied += got;
  }
  if (copied != chunkSize) throw PemuException(fileMessage("Unable to read file : ", chunkPath));
  return static_cast<uint64_t>(start) + kRiffHeaderSize + kMenuChunkTreeOffset;
}

}  // namespace

// The log is taken from the member because the parameter has been moved from by then, so context_
// must be declared before formatCheck_ in the class.
TitleWriter::TitleWriter(TitleWriterContext context, TitleTarget target)
    : context_(std::move(context)), target_(std::move(target)), formatCheck_(context_.log) {}

// A failure leaves as a PemuException whose text may name only the log file, so the cause has to
// be logged before it is thrown. The result is the size of the whole output so far, not of this
// title alone.
int64_t TitleWriter::writeTitle(MenuNode& root, MenuNode& title, int32_t titleIndex,
                                std::vector<uint64_t>& menuPositions) {
  try {
    return muxTitle(root, title, titleIndex, menuPositions);
  } catch (const HeaderMenuSkipped& skipped) {
    throw PemuException(checkLogMessage(skipped.cause));
  } catch (const PemuException& e) {
    logTo(context_.log, e.getMessage());
    throw PemuException(checkLogMessage(e.getMessage()));
  } catch (...) {
    // Exceptions of other types end here too; their own text is not kept.
    static constexpr char kUnknown[] = "PemuMediaGenerator::writeTitle failed: Unknown exception";
    logTo(context_.log, kUnknown);
    throw PemuException(checkLogMessage(kUnknown));
  }
}

std::string TitleWriter::checkLogMessage(const std::string& cause) const {
  // Where to look: the log file, or, where there is none, the cause itself.
  if (!context_.logFile.empty()) return "Check Log for errors " + context_.logFile;
  return "Check Log for errors: " + cause;
}

int64_t TitleWriter::muxTitle(MenuNode& root, MenuNode& title, int32_t titleIndex,
                              std::vector<uint64_t>& menuPositions) {
  // Looked at before the joined sources leave the tree.
  const std::vector<DamagedVideo> damaged = damagedVideoSources(title);
  // For the first title the count starts at 0 whatever the file held earlier; a later one starts
  // where the file ends now, which must be read before the library adds to it.
  const uint64_t titleStart = titleIndex == 0 ? 0 : fileSize(target_.outputPath);
  std::vector<std::string> arguments = {"joindle.dll", "-o", locationToSystem(target_.outputPath), "-W", "1"};
  // Has to come before writeFirstTitleFiles: it takes joined sources out of the tree, from which
  // the menu chunk is then written.
  const std::vector<std::string> sources = sourceArguments(title);
  arguments.insert(arguments.end(), sources.begin(), sources.end());

  FirstTitleFiles firstTitle;
  if (titleIndex == 0) {
    firstTitle = writeFirstTitleFiles(root);
    arguments.insert(arguments.end(), firstTitle.arguments.begin(), firstTitle.arguments.end());
  } else {
    arguments.insert(arguments.end(), {"-j", "1"});
  }

  runMuxingLibrary(arguments);
  reportDamagedVideos(damaged, titleStart);

  if (titleIndex == 0) {
    // The library put the header menu's chunk file into the output as it is.
    if (!target_.headerMenuFolder.empty()) {
      // The header menu's position goes in ahead of the appended chunk's. With neither a header
      // menu nor project menus the list is left as it was.
      menuPositions.push_back(static_cast<uint64_t>(HeaderMenu::findMenuStart(target_.outputPath, 0)));
    }
    if (!firstTitle.chunkToAppend.empty()) {
      menuPositions.push_back(appendMenuChunk(target_.outputPath,
                                              target_.outputName.empty() ? target_.outputPath : target_.outputName,
                                              firstTitle.chunkToAppend));
    }
  }
  return static_cast<int64_t>(fileSize(target_.outputPath));
}

std::vector<std::string> TitleWriter::sourceArguments(MenuNode& title) {
  const std::vector<MediaSource*> sources = descendantsOf<MediaSource>(title);
  // Starts at 1 so that there is always a pass for group 0. Sources in groups 0 and 2 make three
  // passes, the middle one adding nothing.
  int32_t groups = 1;
  for (const MediaSource* source : sources) groups = std::max(groups, source->getSourceGroup() + 1);

  std::vector<std::string> arguments;
  bool toldFormatsDiffer = false;
  for (int32_t group = 0; group < groups; ++group) {
    for (MediaSource* source : sources) {
      if (source->getSourceGroup() != group) continue;
      // Once a difference is found, the member stays true for this title and the later ones, and
      // no further source is checked.
      if (!formatsDiffer_) formatsDiffer_ = formatCheck_.checkSourceFormat(*source);
      const std::u16string& type = source->getMediaType();
      const std::string location = locationToSystem(source->getLocation());
      if (type == u"featureAvi") {
        // The first group's file is remuxed and a later group's is joined to it, which is why the
        // groups are walked in order.
        arguments.insert(arguments.end(), {group == 0 ? "--remux" : "--joinFile", location});
      } else if (type == u"featureVideo") {
        arguments.insert(arguments.end(), {"-v", location});
      } else if (type == u"featureAudio") {
        addStreamArguments(arguments, 'a', listAudioStreamSelectors(title, *source, context_.log), *source,
                           context_.log);
      } else if (type == u"featureSubtitle") {
        addStreamArguments(arguments, 'b', listSubtitleStreamSelectors(title, *source, context_.log), *source,
                           context_.log);
      }
      if (formatsDiffer_ && !toldFormatsDiffer) {
        // Given at most once per title, right after the source at which the difference is first
        // known; in a later title that is its first source.
        arguments.insert(arguments.end(), {"-U", "1"});
        toldFormatsDiffer = true;
      }
    }
  }
  // A joined source's media become part of the first group's streams; it has no place of its own in the output,
  // nor in the menu chunk. It leaves the tree only now: every group's walk above looks at every source.
  for (MediaSource* source : sources) {
    if (source->getSourceGroup() <= 0) continue;
    // Detached first so that the parent keeps no pointer to a deleted source.
    source->getParent()->removeChild(source);
    delete source;
  }
  return arguments;
}

TitleWriter::FirstTitleFiles TitleWriter::writeFirstTitleFiles(MenuNode& root) {
  FirstTitleFiles files;
  files.arguments = metadataArguments(root);
  const std::u16string tailChunk = context_.runFolder.file(u"tailChunk.tmp");
  writeMenuChunk(root, tailChunk, context_.log);
  // The tail chunk is written in any case but is appended only when the project has menus.
  if (menuCount(root) > 0) files.chunkToAppend = tailChunk;
  if (!target_.headerMenuFolder.empty()) {
    const std::u16string headerChunk = writeHeaderMenuChunk(root);
    files.arguments.insert(files.arguments.end(), {"-h", locationToSystem(headerChunk)});
    // A project with a header menu but no menus of its own gets the header chunk at the end as
    // well, so the same file is used twice.
    if (files.chunkToAppend.empty()) files.chunkToAppend = headerChunk;
  }
  return files;
}

std::vector<TitleWriter::DamagedVideo> TitleWriter::damagedVideoSources(const MenuNode& title) {
  std::vector<DamagedVideo> damaged;
  for (const MediaSource* source : descendantsOf<MediaSource>(title)) {
    if (!isVideoSource(*source)) continue;
    const std::optional<VideoFrames> frames = readVideoFrames(source->getLocation());
    // Files whose frames cannot be read are passed over. The list must hold its own values, since
    // sourceArguments deletes joined sources before the report reads it.
    if (frames && frames->damaged()) damaged.push_back({source->getLocation(), *frames});
  }
  return damaged;
}

void TitleWriter::reportDamagedVideos(const std::vector<DamagedVideo>& damaged, uint64_t titleStart) {
  if (damaged.empty()) return;
  // What the film holds is counted in the film itself.
  const std::optional<VideoFrames> film = readVideoFrames(target_.outputPath, titleStart);
  for (const DamagedVideo& video : damaged) {
    const std::string message =
        videoDamageMessage(video.location, video.frames, film ? std::optional<uint64_t>(film->readable) : std::nullopt);
    // A damaged source is only reported; the title stays written.
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void TitleWriter::runMuxingLibrary(const std::vector<std::string>& arguments) {
  const MuxingLibraryOutcome outcome =
      callMuxingLibrary(arguments, target_.callback, target_.callbackContext, context_.muxingLibraryFolder);
  if (outcome.result != 0) {
    throw PemuException(muxingLibraryFailure(
        outcome, locationForMessage(target_.outputName.empty() ? target_.outputPath : target_.outputName)));
  }
  // Reached only after a success, so a failed first call leaves the flag as it was.
  outputStarted_ = true;
}

std::vector<std::string> TitleWriter::metadataArguments(MenuNode& root) {
  std::vector<std::string> arguments;
  const std::vector<MetaData*> nodes = descendantsOf<MetaData>(root);
  for (size_t n = 0; n < nodes.size(); ++n) {
    // All these files are handed to one later library call, so two nodes must not share a path.
    const std::u16string path = metadataFile(target_.workFolder, n);
    MetadataWrapper().writeMetadataChunk(*nodes[n], path);
    arguments.insert(arguments.end(), {"-M", locationToSystem(path)});
  }
  return arguments;
}

std::u16string TitleWriter::writeHeaderMenuChunk(MenuNode& root) {
  try {
    const std::u16string headerXml = target_.workFolder + u"headerChunk.xml";
    HeaderMenu(context_.writeProject, context_.muxingLibraryFolder)
        .writeHeaderMenu(headerXml, root, target_.headerMenuFolder, target_.workFolder);
    const std::u16string headerChunk = context_.runFolder.file(u"headerChunk.tmp");
    const std::unique_ptr<MenuNode> tree = readProjectFile(headerXml, context_.log).root;
    // Thrown into the handler below, so it is logged and treated like other failures of the header
    // menu.
    if (!tree) throw PemuException("Unable to read a menu tree from file : " + locationForMessage(headerXml));
    writeMenuChunk(*tree, headerChunk, context_.log);
    return headerChunk;
  } catch (const PemuException& e) {
    logTo(context_.log, e.getMessage());
    std::printf("Skipping header chunk, see log\n");
    std::fflush(stdout);
    throw HeaderMenuSkipped{e.getMessage()};
  }
}
