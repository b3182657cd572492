#pragma once
// A result file that takes its name only when it is whole. Its bytes go to a new file beside the target (same
// folder, so the final rename is atomic), made exclusively and never through a link, with the permissions a new
// file usually gets (0666 less the umask). commit() renames it over the target: until then an older file of that
// name stays as it was, and a link standing in the target's place is replaced, not followed. A file that is
// never committed is removed, also when the program is ended by a signal (see interrupt_cleanup.h). A target that
// exists as anything but a plain file or a link (a device, a FIFO, a folder) is refused, never replaced.

#include "platform/file.h"
#include "platform/interrupt_cleanup.h"

#include <cstddef>
#include <string>

namespace platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  // Makes the new file; valid() tells whether that worked (errno is set when not).
  explicit ReplacementFile(const std::string& target);
  ~ReplacementFile() { discard(); }
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temporary_; }

  // Closes the file and renames it over the target. False (errno set) when closing or renaming fails; the new
  // file is removed then and the target left as it was.
  bool commit();
  // Renames the file over the target but keeps it open, for a file that goes on growing under its name (a log).
  // The descriptor is handed to the caller. -1 (errno set) when the rename fails; the new file is removed then.
  int publish();
  // Closes and removes the new file, unless it was committed; the target stays as it was.
  void discard();

 private:
  std::string target_;
  std::string temporary_;
  UniqueFd fd_;
  InterruptCleanup cleanup_;
};

// The whole content of `target` replaced at once by `size` bytes; false (errno set) with the target unchanged.
bool replaceFileContents(const std::string& target, const void* data, size_t size);

// True when both names lead to the same existing file (after links, through any spelling of the path).
bool isSameExistingFile(const std::string& first, const std::string& second);

// The folder part of a path ("." for a bare name, "/" for a name in the root).
std::string folderOfPath(const std::string& path);

}  // namespace platform
