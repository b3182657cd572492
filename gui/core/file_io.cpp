/*
 * Reads files in one go, replaces them through a temporary file, and takes paths apart at the last
 * slash and the last full stop. A failed file call ends in fail(), which turns an errno value into
 * the message of a GuiError. Writing leans on the path helpers to place and name the temporary
 * file, which is then filled, closed and renamed over the target, in that order. The path helpers
 * work on the text alone and do not look at the disk.
 */
#include "gui/core/file_io.h"

#include "gui/core/gui_error.h"
#include "platform/file.h"
#include "platform/temp_file.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace rendsy::core {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw GuiError(what + " \"" + path + "\": " + std::strerror(error));
}

}  // namespace

std::string readWholeFile(const std::string& path) {
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  if (!fd.valid()) fail("Cannot open file", path, errno);
  const int64_t size = platform::sizeOfFile(fd.get());
  if (size < 0) fail("Cannot read file", path, errno);
  std::string bytes(static_cast<size_t>(size), '\0');
  const int64_t read = platform::readFullyAt(fd.get(), bytes.data(), bytes.size(), 0);
  if (read < 0) fail("Cannot read file", path, errno);
  // A file that shrank after its size was taken gives fewer bytes; uncut, the result would end in
  // the zeros it was filled with.
  bytes.resize(static_cast<size_t>(read));
  return bytes;
}

void writeFileReplacing(const std::string& path, std::string_view bytes) {
  // For "/a/b.ini" the folder is "/a" and the prefix ".b.ini.". Source and target then share a
  // folder, so the rename does not have to cross file systems, where it would fail.
  const std::string folder = folderOf(path);
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on a short literal added to a temporary string.
  std::string prefix = ".";
  prefix += fileNameOf(path);
  prefix += '.';
  const std::string temporary = platform::createTempFile(prefix, ".tmp", folder);
  if (temporary.empty()) fail("Cannot create file", path, errno);
  bool written = false;
  int error = 0;
  {
    platform::UniqueFd fd(platform::openFile(temporary, platform::OpenMode::WriteTruncate));
    if (fd.valid()) {
      // The temporary name was made private; the finished file is an ordinary document of the user's.
      ::fchmod(fd.get(), 0644);
      written = platform::writeFully(fd.get(), bytes.data(), bytes.size());
      if (!written) error = errno;
      // Closed by hand because the destructor could not report a failure here. An earlier write
      // error keeps its own errno.
      if (fd.reset() != 0 && written) {
        written = false;
        error = errno;
      }
    } else {
      error = errno;
    }
  }
  if (written && platform::renameFile(temporary, path) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    // The cause is already saved in error, as removing the file may change errno.
    platform::removeFile(temporary);
    fail("Cannot write file", path, error);
  }
}

std::string fileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string baseNameOf(std::string_view path) {
  const std::string name = fileNameOf(path);
  // Searching the bare name keeps full stops in folders out of it: "a.b/c" gives "c".
  // "film.en.srt" gives "film.en", and ".profile" gives an empty name.
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string folderOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  // Cutting "/x" at its slash would leave an empty folder, which joinPath takes as none, making
  // the path relative.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string extensionOf(std::string_view path) {
  const std::string name = fileNameOf(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string joinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string result(folder);
  if (result.back() != '/') result += '/';
  result += name;
  return result;
}

}  // namespace rendsy::core
