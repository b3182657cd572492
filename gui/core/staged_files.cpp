#include "gui/core/staged_files.h"

#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "platform/file.h"
#include "platform/temp_file.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace rendsy::core {

namespace {

// Why a rename over `path` would fail or replace something that is not a file; none when nothing holds the name,
// or a plain file or a link does.
std::optional<std::string> notReplaceable(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::string(std::strerror(errno));
  }
  if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) return std::nullopt;
  return "the name is taken by a folder or device";
}

// Keeps the file at `target` as `kept` as well: a second link, so that the name keeps its file until a new one
// replaces it; where the file system has no links, the file is moved there.
bool keepOlder(const std::string& target, const std::string& kept) {
  return ::link(target.c_str(), kept.c_str()) == 0 || platform::renameFile(target, kept) == 0;
}

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

StagedFiles::StagedFiles(std::string folder) : folder_(std::move(folder)) {
  staging_ = platform::createTempDirectory(".rendsy-", folder_);
  if (staging_.empty()) throw GuiError("Cannot write in the folder \"" + folder_ + "\": " + std::strerror(errno));
}

StagedFiles::~StagedFiles() {
  if (!keepStaging_) platform::removeTree(staging_);
}

void StagedFiles::write(const std::string& name, std::string_view bytes) {
  const std::string target = joinPath(folder_, name);
  if (const std::optional<std::string> reason = notReplaceable(target))
    throw GuiError("Cannot write file \"" + target + "\": " + *reason);
  writeFileReplacing(joinPath(staging_, name), bytes);
  names_.push_back(name);
}

std::vector<std::string> StagedFiles::commit() {
  std::vector<Placed> placed;
  std::string olderFolder;
  for (const std::string& name : names_) {
    Placed next{joinPath(folder_, name), {}};
    // What lies at the name now: it may have changed since write() looked.
    std::optional<std::string> failure = notReplaceable(next.target);
    if (!failure && exists(next.target)) {
      if (olderFolder.empty()) olderFolder = platform::createTempDirectory("older-", staging_);
      next.older = joinPath(olderFolder, name);
      if (olderFolder.empty() || !keepOlder(next.target, next.older)) {
        failure = std::strerror(errno);
        next.older.clear();
      }
    }
    if (!failure && platform::renameFile(joinPath(staging_, name), next.target) != 0) failure = std::strerror(errno);
    if (failure) {
      // The older file of this name goes back where it was, had it been moved away.
      if (!next.older.empty()) platform::renameFile(next.older, next.target);
      std::string message = "Cannot write file \"" + next.target + "\": " + *failure;
      if (!putBack(placed)) {
        keepStaging_ = true;
        message += "; older files that could not be put back are kept in \"" + olderFolder + "\"";
      }
      throw GuiError(message);
    }
    placed.push_back(std::move(next));
  }
  std::vector<std::string> finished;
  for (Placed& file : placed) finished.push_back(std::move(file.target));
  return finished;
}

bool StagedFiles::putBack(const std::vector<Placed>& placed) {
  bool all = true;
  for (auto file = placed.rbegin(); file != placed.rend(); ++file) {
    if (file->older.empty()) {
      platform::removeFile(file->target);
    } else if (platform::renameFile(file->older, file->target) != 0) {
      all = false;
    }
  }
  return all;
}

}  // namespace rendsy::core
