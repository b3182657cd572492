#pragma once
// Files that take their names together, only when every one of them is whole: each is written into a private
// folder inside its destination folder, and commit() moves them all into place. Until then an older file of any
// of those names stays as it was, and a run that fails removes only what it wrote itself. A name already held by
// anything but a plain file (a folder, a device, a FIFO) is refused before anything is written under it, so the
// moves of commit() do not fail over what lies in the destination.

#include <string>
#include <string_view>
#include <vector>

namespace rendsy::core {

class StagedFiles {
 public:
  // Makes the private folder in `folder`; GuiError when that fails.
  explicit StagedFiles(std::string folder);
  // Removes the private folder with whatever is still in it, and, when commit() failed half-way, the files it had
  // already moved into place.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Writes the file `name` (no folder part) into the private folder; GuiError naming the final path when the
  // name is taken by something that is not a plain file or the write fails.
  void write(const std::string& name, std::string_view bytes);
  // Moves the written files into the destination folder in the order they were written and gives their final
  // paths. GuiError when a move fails; the files moved before it are removed again.
  std::vector<std::string> commit();

 private:
  std::string folder_;
  std::string staging_;
  std::vector<std::string> names_;
  std::vector<std::string> moved_;
};

}  // namespace rendsy::core
