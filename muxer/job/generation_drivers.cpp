/*
 * Each function sets up a PemuMediaGenerator of its own, so nothing set for writing the project,
 * such as the console report, carries over to the run that generates the media file.
 */
#include "muxer/job/generation_drivers.h"

#include "muxer/media_generator.h"

void writeProjectXml(const std::u16string& path, MenuNode* root) {
  PemuMediaGenerator generator;
  generator.setValidationReportOnConsole(true);
  generator.validateAndWriteProjectXml(path, *root);
}

void generateFromProjectXml(const std::u16string& xmlPath, const std::u16string& workFolder,
                            const std::u16string& outputPath, const std::u16string& headerMenuVideo,
                            ProgressCallback callback, void* context, const std::u16string& logFile) {
  PemuMediaGenerator generator;
  // The mux job passes an empty name, which leaves the generator's log setting untouched.
  if (!logFile.empty()) generator.setLogFile(logFile);
  generator.createPemuMediaFile(xmlPath, workFolder, outputPath, headerMenuVideo, callback, context);
}
