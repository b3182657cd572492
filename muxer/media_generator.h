#pragma once
// The media generator: turns a project XML file into the media file. It reads the project into a node tree, joins
// titles whose media are alike, validates the tree and keeps a validated copy, has each Title muxed by the muxing
// library (the title writer), appends the project's menu chunk to the output and finally rewrites the MENU trees
// in the output with the file offsets of their media.
//
// Work files: the validated copy workFolder + "tmp.xml" (or, for an invalid tree, the copy's name + ".bad.xml"),
// the metadata chunk files workFolder + "/metadata_temp.bin" ("./metadata_temp.bin" with an empty work folder;
// further MetaData nodes get "metadata_temp_2.bin" and so on) and
// the header menu's files (workFolder + "headerChunk.xml", "headMenuSubtitle.avi", "headMenu.avi") stay after the
// run; the menu chunk files live in a private folder of the run and go with it.

#include "muxer/generator_log.h"
#include "muxer/run_folder.h"
#include "muxer/source_format.h"
#include "pemu/progress_callback.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LogManager;
class MenuNode;

class PemuMediaGenerator {
 public:
  PemuMediaGenerator();
  ~PemuMediaGenerator();
  PemuMediaGenerator(const PemuMediaGenerator&) = delete;
  PemuMediaGenerator& operator=(const PemuMediaGenerator&) = delete;

  // Generates `outputPath` from the project file `xmlPath`. `workFolder` is a prefix for the work files (empty:
  // the current folder); a non-empty `headerMenuFolder` (the path of a menu video) adds a header menu. The
  // callback and context travel on to the muxing library.
  //
  // Every failure throws PemuException: a project that cannot be read, is not XML or has no PemuMediaManager
  // element, an invalid tree, a title that could not be muxed, a MENU tree that could not be rewritten. Its
  // message is printed on standard output and logged first. Once the muxing library has been called, a failed run
  // removes the output, so that no unfinished media file is left looking whole. A project without titles writes
  // the validated copy and nothing else.
  void createPemuMediaFile(const std::u16string& xmlPath, const std::u16string& workFolder,
                           const std::u16string& outputPath, const std::u16string& headerMenuFolder,
                           ProgressCallback callback, void* context);

  // Switches file logging on (once) and names the log file.
  void setLogFile(const std::u16string& name);
  // To the log file when one is set; otherwise the text, unchanged and without a line end, to standard error.
  void logMessage(const std::string& text);
  GeneratorLogSink logSink();

  // The project's tree, owned by the caller, or null when the file cannot be read, is not XML (the parser's
  // message is logged) or has no top-level PemuMediaManager element. A byte-order mark or anything else before
  // the first "<" is skipped.
  std::unique_ptr<MenuNode> parseProjectXml(const std::u16string& path);

  // Validates the tree and writes it as UTF-8 project XML to `path`, replacing any file of that name. An invalid
  // tree is written to `path` + ".bad.xml" instead, file logging is switched on (to `path` + ".log" unless a log
  // file is set already), the error count and the validator's error text are logged, and PemuException is thrown
  // naming the log file. Also throws when the file cannot be written.
  void validateAndWriteProjectXml(const std::u16string& path, MenuNode& root);

  // Muxes one Title through the muxing library into `outputPath` and gives the size of the output afterwards,
  // where the next title begins. The first title (index 0) also gets the metadata chunk files ("-M"), the menu
  // chunk of the project appended after the mux inside a RIFF "menu" chunk, and the header menu ("-h"); later
  // titles are appended to the output ("-j 1"). Where a MENU tree lands in the output is added to
  // `menuPositions`. Failures are logged and thrown as PemuException "Check Log for errors".
  int64_t writeTitle(MenuNode& root, MenuNode& title, const std::u16string& outputPath,
                     const std::u16string& headerMenuFolder, const std::u16string& workFolder, int32_t titleIndex,
                     ProgressCallback callback, void* context, std::vector<uint64_t>& menuPositions);

  // Where the muxing library is loaded from; empty (the default) means the running program's own folder.
  void setMuxingLibraryFolder(std::string folder) { muxingLibraryFolder_ = std::move(folder); }
  const std::string& muxingLibraryFolder() const { return muxingLibraryFolder_; }

  // The menu chunk file of the project file `xmlPath` (a header menu's tree). Throws PemuException when the file
  // yields no tree or the chunk file cannot be written.
  void writeMenuChunk(const std::u16string& xmlPath, const std::u16string& chunkPath);

 private:
  // A project file read into a tree, or why it yields none.
  struct ProjectRead {
    std::unique_ptr<MenuNode> root;
    std::string failure;
  };
  ProjectRead readProjectXml(const std::u16string& path);
  void abandonRun(const std::u16string& outputPath);
  void generate(const std::u16string& xmlPath, const std::u16string& workFolder, const std::u16string& outputPath,
                const std::u16string& headerMenuFolder, ProgressCallback callback, void* context);
  int64_t muxTitle(MenuNode& root, MenuNode& title, const std::u16string& outputPath,
                   const std::u16string& headerMenuFolder, const std::u16string& workFolder, int32_t titleIndex,
                   ProgressCallback callback, void* context, std::vector<uint64_t>& menuPositions);
  std::vector<std::string> metadataArguments(MenuNode& root, const std::u16string& workFolder);
  std::u16string writeHeaderMenuChunk(MenuNode& root, const std::u16string& headerMenuFolder,
                                      const std::u16string& workFolder);

  // The formats of the sources compared last, and whether two compared sources differed: once set, every later
  // title of the run tells the library that its formats may differ.
  SourceFormatCheck formatCheck_;
  bool formatsDiffer_ = false;
  std::u16string logFileName_;
  LogManager& logManager_;
  std::string muxingLibraryFolder_;
  RunFolder runFolder_;
  // Set once the muxing library has been asked to write the output of this run.
  bool outputStarted_ = false;
};
