/*
 * Builds the command lines for tilvex and vorn, and turns the result of a finished tilvex run into
 * an outcome and a message. For tilvex, tilvexRun and quibFileOf name the same subtitle file,
 * which finishTilvexRun then looks for before it deletes anything. The bitmap list must be read
 * with bitmapsListedIn while the timecode file still exists, because finishing may delete that
 * file. For vorn, muxRun gives the real arguments and muxCommandText a readable version of the
 * same job.
 */
#include "gui/core/tool_runs.h"

#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "platform/file.h"
#include "subtool/timecode_file.h"

namespace rendsy::core {

namespace {

std::string withExtension(const std::string& name, const std::string& extension) {
  const std::string base = baseNameOf(name);
  // A name without a slash gets an empty folder and does not go through folderOf.
  const std::string folder = name.find('/') == std::string::npos ? std::string() : folderOf(name);
  return joinPath(folder, base + extension);
}

// For display only: quotes and backslashes get a backslash in front, while the program itself
// receives the unquoted arguments from muxRun.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Of each line of a program's output, a message shows at most so many bytes.
constexpr size_t kExcerptLineLength = 200;

}  // namespace

std::string endedText(const ProgramRun& run, int exitCode) {
  const std::string program = run.arguments.empty() ? std::string("The program") : fileNameOf(run.arguments[0]);
  return program + " ended with exit code " + std::to_string(exitCode) + ".";
}

// Splits the output into lines, trims their ends and drops blank lines at the bottom before
// counting, so these do not use up the limit. Twelve remaining lines with a limit of ten give
// "..." and then the last ten.
std::string outputExcerpt(std::string_view output, bool cut, size_t lines) {
  std::vector<std::string_view> all;
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    all.push_back(line);
    start = end + 1;
  }
  while (!all.empty() && all.back().empty()) all.pop_back();
  if (all.empty()) return {};
  const size_t first = all.size() > lines ? all.size() - lines : 0;
  // A cut output's first line may have lost its start as well.
  std::string text = first > 0 || cut ? "...\n" : "";
  for (size_t i = first; i < all.size(); ++i) {
    std::string_view line = all[i];
    if (line.size() > kExcerptLineLength) {
      // The line is longer than this, so line[length] exists. If a two-byte character occupies
      // bytes 199 and 200, the cut moves back to 199 and the character is left out whole.
      size_t length = kExcerptLineLength;
      // Never half a UTF-8 sequence.
      while (length > 0 && (static_cast<uint8_t>(line[length]) & 0xC0) == 0x80) --length;
      text += line.substr(0, length);
      text += "...";
    } else {
      text += line;
    }
    if (i + 1 < all.size()) text += '\n';
  }
  return text;
}

std::string quibFileOf(const std::string& quibDir, const std::string& timecodeName) {
  return joinPath(quibDir, withExtension(fileNameOf(timecodeName), ".quib"));
}

ProgramRun tilvexRun(const std::string& programFolder, const std::string& quibDir, const std::string& timecodeName) {
  // Any folder in the given name is dropped; input and output both lie in quibDir.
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
    // Without this, the heading comparison below would fail in a file with CR LF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inList) {
      // Everything up to and including the heading line is skipped; names are taken only from the
      // lines after it.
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

// A non-empty message marks failure up to the early return, so nothing is deleted unless both the
// exit code and the subtitle file pass.
TilvexOutcome finishTilvexRun(const ProgramResult& result, const std::string& quibFile, const std::string& timecodePath,
                              const std::vector<std::string>& bitmaps, bool deleteFiles) {
  TilvexOutcome outcome;
  if (result.exitCode != 0) {
    outcome.message = "tilvex ended with exit code " + std::to_string(result.exitCode) + " on \"" + timecodePath +
                      "\" (see tilvez.log); the bitmaps were kept.";
  } else if (!platform::isRegularOrDeviceFile(quibFile)) {
    outcome.message = "tilvex did not write \"" + quibFile + "\"; the bitmaps were kept.";
  }
  if (!outcome.message.empty()) {
    const std::string printed = outputExcerpt(result.output, result.outputCut);
    if (!printed.empty()) outcome.message += "\n\n" + printed;
    return outcome;
  }
  outcome.succeeded = true;
  if (!deleteFiles) return outcome;
  // One failed removal does not stop the others. The run still counts as succeeded; only
  // filesDeleted and the message tell of it.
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
  // Empty slots are skipped without leaving a gap: files in the first and third subtitle slots
  // give two "-s" pairs in that order.
  run.arguments = {joinPath(programFolder, "vorn"), "-v", job.video};
  for (const std::string& file : job.subtitles)
    if (!file.empty()) run.arguments.insert(run.arguments.end(), {"-s", file});
  for (const std::string& file : job.audio)
    if (!file.empty()) run.arguments.insert(run.arguments.end(), {"-a", file});
  run.arguments.insert(run.arguments.end(), {"-o", job.output});
  run.workingFolder = folderOf(job.output);
  return run;
}

// Keep the options and their order in step with muxRun, or the list would show a different command
// from the one run. A job without a video shows just the program name.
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
