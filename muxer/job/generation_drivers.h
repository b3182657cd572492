#pragma once
// The two steps through which the mux job hands its project to the media generator: writing a project tree as a
// validated project XML file, and generating the media file from a project XML file. The job calls them through
// GenerationDrivers, which default to the functions below, so that a test can watch what reaches them.

#include "pemu/progress_callback.h"

#include <functional>
#include <string>

class MenuNode;

// Validates the tree and writes it as project XML to `path`. Throws PemuException when the tree is invalid (its
// errors also go to standard error, as the log file lies beside the temporary `path`) or the file cannot be
// written.
void writeProjectXml(const std::u16string& path, MenuNode* root);

// Generates the media file `outputPath` from the project XML file `xmlPath`. Work files go into `workFolder`; a
// non-empty `headerMenuVideo` adds a header menu; a non-empty `logFile` switches file logging on. Throws on failure.
void generateFromProjectXml(const std::u16string& xmlPath, const std::u16string& workFolder,
                            const std::u16string& outputPath, const std::u16string& headerMenuVideo,
                            ProgressCallback callback, void* context, const std::u16string& logFile);

struct GenerationDrivers {
  std::function<void(const std::u16string& path, MenuNode* root)> writeProjectXml = ::writeProjectXml;
  std::function<void(const std::u16string& xmlPath, const std::u16string& workFolder, const std::u16string& outputPath,
                     const std::u16string& headerMenuVideo, ProgressCallback callback, void* context,
                     const std::u16string& logFile)>
      generateFromProjectXml = ::generateFromProjectXml;
};
