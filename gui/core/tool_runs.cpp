#include "gui/core/tool_runs.h"

#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "platform/file.h"
#include "subtool/timecode_file.h"

namespace rendsy::core {

namespace {

std::string withExtension(const std::string& name, const std::string& extension) {
  const std::string base = baseNameOf(name);
  const std::string folder = name.find('/') == std::string::npos ? std::string() : folderOf(name);
  return joinPath(folder, base + extension);
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string quibFileOf(const std::string& quibDir, const std::string& timecodeName) {
  return joinPath(quibDir, withExtension(fileNameOf(timecodeName), ".quib"));
}

ProgramRun tilvexRun(const std::string& programFolder, const std::string& quibDir, const std::string& timecodeName) {
  const std::string name = fileNameOf(timecodeName);
  std::string folderArgument = quibDir;
  if (folderArgument.empty() || folderArgument.back() != '/') folderArgument += '/';
  return {{joinPath(programFolder, "tilvex"), joinPath(quibDir, name), quibFileOf(quibDir, name), folderArgument},
          quibDir};
}

std::vector<std::string> bitmapsListedIn(const std::string& timecodePath) {
  std::vector<std::string> bitmaps;
  std::string text;
  try {
    text = readWholeFile(timecodePath);
  } catch (const GuiError&) {
    return bitmaps;
  }
  const std::string folder = folderOf(timecodePath);
  bool inList = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inList) {
      inList = line == kTimecodeListLine;
      continue;
    }
    const std::optional<size_t> nameEnd = listLineNameEnd(line);
    if (!nameEnd) continue;
    const std::string name = line.substr(0, *nameEnd);
    // Only names of this folder: a listed path never reaches outside it.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." || name == "..")
      continue;
    bitmaps.push_back(joinPath(folder, name));
  }
  return bitmaps;
}

TilvexOutcome finishTilvexRun(int exitCode, const std::string& quibFile, const std::string& timecodePath,
                              const std::vector<std::string>& bitmaps, bool deleteFiles) {
  TilvexOutcome outcome;
  if (exitCode != 0) {
    outcome.message = "tilvex ended with exit code " + std::to_string(exitCode) + " on \"" + timecodePath +
                      "\" (see tilvez.log); the bitmaps were kept.";
    return outcome;
  }
  if (!platform::isRegularOrDeviceFile(quibFile)) {
    outcome.message = "tilvex did not write \"" + quibFile + "\"; the bitmaps were kept.";
    return outcome;
  }
  outcome.succeeded = true;
  if (!deleteFiles) return outcome;
  bool all = true;
  for (const std::string& path : bitmaps)
    if (platform::removeFile(path) != 0) all = false;
  if (platform::removeFile(timecodePath) != 0) all = false;
  outcome.filesDeleted = all;
  if (!all) outcome.message = "Some bitmaps or the timecode file could not be deleted.";
  return outcome;
}

std::string muxOutputFor(const std::string& video) {
  if (video.empty()) return {};
  return withExtension(video, ".pemu");
}

ProgramRun muxRun(const std::string& programFolder, const MuxJob& job) {
  ProgramRun run;
  run.arguments = {joinPath(programFolder, "vorn"), "-v", job.video};
  for (const std::string& file : job.subtitles)
    if (!file.empty()) run.arguments.insert(run.arguments.end(), {"-s", file});
  for (const std::string& file : job.audio)
    if (!file.empty()) run.arguments.insert(run.arguments.end(), {"-a", file});
  run.arguments.insert(run.arguments.end(), {"-o", job.output});
  run.workingFolder = folderOf(job.output);
  return run;
}

std::string muxCommandText(const MuxJob& job) {
  std::string text = "vorn";
  if (job.empty()) return text;
  text += " -v " + quoted(job.video);
  for (const std::string& file : job.subtitles)
    if (!file.empty()) text += " -s " + quoted(file);
  for (const std::string& file : job.audio)
    if (!file.empty()) text += " -a " + quoted(file);
  text += " -o " + quoted(job.output);
  return text;
}

}  // namespace rendsy::core
