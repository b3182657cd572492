#include "gui/core/staged_files.h"

#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "platform/file.h"
#include "platform/temp_file.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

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

}  // namespace

StagedFiles::StagedFiles(std::string folder) : folder_(std::move(folder)) {
  staging_ = platform::createTempDirectory(".rendsy-", folder_);
  if (staging_.empty()) throw GuiError("Cannot write in the folder \"" + folder_ + "\": " + std::strerror(errno));
}

StagedFiles::~StagedFiles() {
  for (const std::string& path : moved_) platform::removeFile(path);
  platform::removeTree(staging_);
}

void StagedFiles::write(const std::string& name, std::string_view bytes) {
  const std::string target = joinPath(folder_, name);
  if (const std::optional<std::string> reason = notReplaceable(target))
    throw GuiError("Cannot write file \"" + target + "\": " + *reason);
  writeFileReplacing(joinPath(staging_, name), bytes);
  names_.push_back(name);
}

std::vector<std::string> StagedFiles::commit() {
  for (const std::string& name : names_) {
    const std::string target = joinPath(folder_, name);
    if (platform::renameFile(joinPath(staging_, name), target) != 0) {
      const int error = errno;
      throw GuiError("Cannot write file \"" + target + "\": " + std::strerror(error));
    }
    moved_.push_back(target);
  }
  std::vector<std::string> finished = std::move(moved_);
  moved_.clear();
  return finished;
}

}  // namespace rendsy::core
