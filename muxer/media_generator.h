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
#include "muxer/staged_output.h"
#include "muxer/title_writer.h"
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
  // element, a source that no film can be made of (see refuseUnusableSources), an invalid tree, a title that could
  // not be muxed, a MENU tree that could not be rewritten. Its message is printed on standard output and logged
  // first. The media file is built beside the output (see StagedOutput) and takes its name only when complete: a
  // failed run leaves an older file of that name as it was and no unfinished file anywhere. An output that is one
  // of the run's inputs (the project file or a media source, by any spelling or link) is refused. A project without
  // titles writes the validated copy and nothing else.
  void createPemuMediaFile(const std::u16string& xmlPath, const std::u16string& workFolder,
                           const std::u16string& outputPath, const std::u16string& headerMenuFolder,
                           ProgressCallback callback, void* context);

  // Switches file logging on (once) and names the log file.
  void setLogFile(const std::u16string& name);
  // To the log file when one is set; otherwise the text to standard error, ending its line.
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
  // The error count and text of an invalid tree also go to standard error: for a caller whose log file lies out of
  // the user's sight (the batch road's temporary project file).
  void setValidationReportOnConsole(bool on) { validationReportOnConsole_ = on; }

  // Where the muxing library is loaded from; empty (the default) means the running program's own folder.
  void setMuxingLibraryFolder(std::string folder) { muxingLibraryFolder_ = std::move(folder); }
  const std::string& muxingLibraryFolder() const { return muxingLibraryFolder_; }

  // The generator's validating writer (validateAndWriteProjectXml), for the parts that write a project tree.
  ProjectWriter projectWriter();
  // What a title writer of this generator uses: its log, its muxing library's folder, its run folder and its
  // validating writer.
  TitleWriterContext titleWriterContext();

 private:
  void abandonRun();
  void refuseOutputOverInputs(MenuNode& root, const std::u16string& xmlPath, const std::u16string& outputPath);
  void generate(const std::u16string& xmlPath, const std::u16string& workFolder, const std::u16string& outputPath,
                const std::u16string& headerMenuFolder, ProgressCallback callback, void* context);

  std::u16string logFileName_;
  bool validationReportOnConsole_ = false;
  LogManager& logManager_;
  std::string muxingLibraryFolder_;
  RunFolder runFolder_;
  // The title writer of the run under way; it knows whether the muxing library has begun the output.
  std::unique_ptr<TitleWriter> titleWriter_;
  // The output under construction, beside the output's name.
  std::unique_ptr<StagedOutput> stagedOutput_;
};
