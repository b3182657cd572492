#include "muxer/media_generator.h"

#include "muxer/menu_patch.h"
#include "muxer/node_walk.h"
#include "muxer/project_xml_file.h"
#include "muxer/source_checks.h"
#include "muxer/source_location.h"
#include "muxer/staged_output.h"
#include "muxer/title_merge.h"
#include "platform/replacement_file.h"
#include "project/menu_nodes.h"
#include "support/exceptions.h"
#include "support/file_routines.h"
#include "support/log_entry_types.h"
#include "support/log_manager.h"

#include <cstdio>

PemuMediaGenerator::PemuMediaGenerator() : logManager_(LogManager::instance()) {}

PemuMediaGenerator::~PemuMediaGenerator() = default;

void PemuMediaGenerator::setLogFile(const std::u16string& name) {
  logFileName_ = name;
  if (logManager_.getFlag()) logManager_.toggleLogger();
  logManager_.setLogFileName(locationToSystem(name));
}

void PemuMediaGenerator::logMessage(const std::string& text) {
  if (!logFileName_.empty()) {
    logManager_.log(text, GENERAL_ENTRY_TYPE);
  } else {
    // Each message ends its line, so that the next one (often "exception caught from : ...") stands apart.
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  }
}

GeneratorLogSink PemuMediaGenerator::logSink() {
  return [this](const std::string& text) { logMessage(text); };
}

ProjectWriter PemuMediaGenerator::projectWriter() {
  return [this](const std::u16string& path, MenuNode& root) { validateAndWriteProjectXml(path, root); };
}

TitleWriterContext PemuMediaGenerator::titleWriterContext() {
  return {logSink(), muxingLibraryFolder_, runFolder_, projectWriter(), locationForMessage(logFileName_)};
}

void PemuMediaGenerator::createPemuMediaFile(const std::u16string& xmlPath, const std::u16string& workFolder,
                                             const std::u16string& outputPath, const std::u16string& headerMenuFolder,
                                             ProgressCallback callback, void* context) {
  titleWriter_.reset();
  try {
    generate(xmlPath, workFolder, outputPath, headerMenuFolder, callback, context);
  } catch (const PemuException& e) {
    std::printf("%s\n", e.getMessage().c_str());
    std::fflush(stdout);
    logMessage(e.getMessage());
    abandonRun();
    throw;
  } catch (...) {
    static constexpr char kUnknown[] = "PemuMediaGenerator::createPemuMediaFile failed: Unknown exception";
    logMessage(kUnknown);
    abandonRun();
    throw PemuException(kUnknown);
  }
  titleWriter_.reset();
  stagedOutput_.reset();
  runFolder_.clear();
}

void PemuMediaGenerator::abandonRun() {
  // The unfinished output goes with its private folder; the output's name keeps an older file, or stays free.
  titleWriter_.reset();
  stagedOutput_.reset();
  runFolder_.clear();
}

void PemuMediaGenerator::generate(const std::u16string& xmlPath, const std::u16string& workFolder,
                                  const std::u16string& outputPath, const std::u16string& headerMenuFolder,
                                  ProgressCallback callback, void* context) {
  // A project that yields no tree is a failed run, not an empty one.
  ProjectRead project = readProjectFile(xmlPath, logSink());
  if (!project.root) throw PemuException(project.failure);
  std::unique_ptr<MenuNode> root = std::move(project.root);
  checkMenuMedia(*root);
  refuseOutputOverInputs(*root, xmlPath, outputPath);
  // A source no film can be made of ends the run before anything is muxed.
  refuseUnusableSources(*root);
  validateAndWriteProjectXml(workFolder + u"tmp.xml", *root);

  const std::vector<Title*> titles = descendantsOf<Title>(*root);
  if (titles.empty()) return;
  // Everything is written to a file that takes the output's name only once it is complete.
  stagedOutput_ = std::make_unique<StagedOutput>(outputPath);
  const std::u16string& building = stagedOutput_->path();
  std::vector<uint64_t> titlePositions{0};
  std::vector<uint64_t> menuPositions;
  // One title writer serves every title of the run.
  TitleTarget target{building, headerMenuFolder, workFolder, callback, context};
  target.outputName = outputPath;
  titleWriter_ = std::make_unique<TitleWriter>(titleWriterContext(), std::move(target));
  for (size_t i = 0; i < titles.size(); ++i) {
    const int64_t end = titleWriter_->writeTitle(*root, *titles[i], static_cast<int32_t>(i), menuPositions);
    if (i + 1 < titles.size()) titlePositions.push_back(static_cast<uint64_t>(end));
  }
  patchMenuChunks(building, menuPositions, titlePositions, logSink());
  stagedOutput_->commit();
}

void PemuMediaGenerator::refuseOutputOverInputs(MenuNode& root, const std::u16string& xmlPath,
                                                const std::u16string& outputPath) {
  // The finished file replaces whatever has the output's name: that must never be a file the run reads.
  const std::string output = locationToSystem(outputPath);
  std::vector<std::u16string> inputs{xmlPath};
  for (const MediaSource* source : descendantsOf<MediaSource>(root)) inputs.push_back(source->getLocation());
  for (const std::u16string& input : inputs) {
    if (platform::isSameExistingFile(locationToSystem(input), output)) {
      throw PemuException("The output is one of the inputs : " + locationForMessage(outputPath));
    }
  }
}
