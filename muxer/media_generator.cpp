#include "muxer/media_generator.h"

#include "muxer/menu_patch.h"
#include "muxer/node_walk.h"
#include "muxer/project_xml_file.h"
#include "muxer/source_location.h"
#include "muxer/title_merge.h"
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
    std::fputs(text.c_str(), stderr);
  }
}

GeneratorLogSink PemuMediaGenerator::logSink() {
  return [this](const std::string& text) { logMessage(text); };
}

ProjectWriter PemuMediaGenerator::projectWriter() {
  return [this](const std::u16string& path, MenuNode& root) { validateAndWriteProjectXml(path, root); };
}

TitleWriterContext PemuMediaGenerator::titleWriterContext() {
  return {logSink(), muxingLibraryFolder_, runFolder_, projectWriter()};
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
    abandonRun(outputPath);
    throw;
  } catch (...) {
    static constexpr char kUnknown[] = "PemuMediaGenerator::createPemuMediaFile failed: Unknown exception";
    logMessage(kUnknown);
    abandonRun(outputPath);
    throw PemuException(kUnknown);
  }
  titleWriter_.reset();
  runFolder_.clear();
}

void PemuMediaGenerator::abandonRun(const std::u16string& outputPath) {
  runFolder_.clear();
  // Only what this run began is removed: a failure before the library ran leaves an older file of that name be.
  const bool outputStarted = titleWriter_ && titleWriter_->outputStarted();
  titleWriter_.reset();
  if (outputStarted) fileDelete(outputPath);
}

void PemuMediaGenerator::generate(const std::u16string& xmlPath, const std::u16string& workFolder,
                                  const std::u16string& outputPath, const std::u16string& headerMenuFolder,
                                  ProgressCallback callback, void* context) {
  // A project that yields no tree is a failed run, not an empty one.
  ProjectRead project = readProjectFile(xmlPath, logSink());
  if (!project.root) throw PemuException(project.failure);
  std::unique_ptr<MenuNode> root = std::move(project.root);
  checkMenuMedia(*root);
  validateAndWriteProjectXml(workFolder + u"tmp.xml", *root);

  const std::vector<Title*> titles = descendantsOf<Title>(*root);
  std::vector<uint64_t> titlePositions{0};
  std::vector<uint64_t> menuPositions;
  // One title writer serves every title of the run.
  titleWriter_ = std::make_unique<TitleWriter>(titleWriterContext(),
                                               TitleTarget{outputPath, headerMenuFolder, workFolder, callback, context});
  for (size_t i = 0; i < titles.size(); ++i) {
    const int64_t end = titleWriter_->writeTitle(*root, *titles[i], static_cast<int32_t>(i), menuPositions);
    if (i + 1 < titles.size()) titlePositions.push_back(static_cast<uint64_t>(end));
  }
  patchMenuChunks(outputPath, menuPositions, titlePositions, logSink());
}
