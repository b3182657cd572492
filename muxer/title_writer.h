#pragma once
// The title writer: one Title of the project muxed into the output by the muxing library. One writer serves one
// generation run: it remembers the source formats compared so far (once two differ, every later title tells the
// library so) and whether the library has begun the output.
//
// The first title (index 0) also gets the metadata chunk files ("-M"), the menu chunk of the project appended
// after the mux inside a RIFF "menu" chunk, and the header menu ("-h"); later titles are appended to the output
// ("-j 1").
//
// A video source that holds fewer frames than its header announces (a file cut short) is muxed as far as it
// goes, and the run says so on standard error, one line per source: "<name> is damaged: its header announces 30
// frames, 1 could be read; the film holds 1".

#include "muxer/generator_log.h"
#include "muxer/run_folder.h"
#include "muxer/source_checks.h"
#include "muxer/source_format.h"
#include "pemu/progress_callback.h"
#include "project/menu_node.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes a project tree as a validated project file (the generator's validating writer): throws PemuException
// when the tree is invalid or the file cannot be written.
using ProjectWriter = std::function<void(const std::u16string& path, MenuNode& root)>;

// What a title writer uses of the run around it.
struct TitleWriterContext {
  GeneratorLogSink log;
  // Where the muxing library is loaded from; empty means the running program's own folder.
  std::string muxingLibraryFolder;
  // The run's private folder for work files that go with the run (the menu chunk files).
  RunFolder& runFolder;
  // Writes the header menu's tree.
  ProjectWriter writeProject;
  // The log file the run's messages go to; empty when they go to standard error.
  std::string logFile{};
};

// The output of a run and where its work files go.
struct TitleTarget {
  // Where the media file is written.
  std::u16string outputPath;
  // The menu video of a header menu; empty for none.
  std::u16string headerMenuFolder;
  // A prefix for the work files that stay after the run (empty: the current folder).
  std::u16string workFolder;
  // Handed on to the muxing library.
  ProgressCallback callback = nullptr;
  void* callbackContext = nullptr;
  // The output as the user named it, for messages, when it is written under another name meanwhile.
  std::u16string outputName{};
};

class TitleWriter {
 public:
  TitleWriter(TitleWriterContext context, TitleTarget target);
  TitleWriter(const TitleWriter&) = delete;
  TitleWriter& operator=(const TitleWriter&) = delete;

  // Muxes the title (the `titleIndex`-th of the project under `root`) and gives the size of the output afterwards,
  // where the next title begins. Where a MENU tree lands in the output is added to `menuPositions`. A joined
  // source (source group above 0) leaves the tree once handed over. Failures are logged and thrown as
  // PemuException "Check Log for errors" followed by the log file's name, or by ": " and the cause when the run
  // has no log file.
  int64_t writeTitle(MenuNode& root, MenuNode& title, int32_t titleIndex, std::vector<uint64_t>& menuPositions);

  // Whether the muxing library has been asked to write the output of this run and did so.
  bool outputStarted() const { return outputStarted_; }

 private:
  // The chunk files of the first title: the arguments they add and the chunk file to append after the mux.
  struct FirstTitleFiles {
    std::vector<std::string> arguments;
    std::u16string chunkToAppend;
  };

  // A video source that holds fewer frames than its header announces.
  struct DamagedVideo {
    std::u16string location;
    VideoFrames frames;
  };

  int64_t muxTitle(MenuNode& root, MenuNode& title, int32_t titleIndex, std::vector<uint64_t>& menuPositions);
  static std::vector<DamagedVideo> damagedVideoSources(const MenuNode& title);
  // One line per damaged source on standard error, with the frames the title's film (at `titleStart` of the
  // output) holds.
  void reportDamagedVideos(const std::vector<DamagedVideo>& damaged, uint64_t titleStart);
  std::vector<std::string> sourceArguments(MenuNode& title);
  FirstTitleFiles writeFirstTitleFiles(MenuNode& root);
  std::vector<std::string> metadataArguments(MenuNode& root);
  std::u16string writeHeaderMenuChunk(MenuNode& root);
  void runMuxingLibrary(const std::vector<std::string>& arguments);
  std::string checkLogMessage(const std::string& cause) const;

  TitleWriterContext context_;
  TitleTarget target_;
  // The formats of the sources compared last, and whether two compared sources differed.
  SourceFormatCheck formatCheck_;
  bool formatsDiffer_ = false;
  bool outputStarted_ = false;
};
