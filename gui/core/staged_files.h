#pragma once
// Files that take their names together, only when every one of them is whole: each is written into a private
// folder inside its destination folder, and commit() moves them all into place. Until then an older file of any
// of those names stays as it was, and a run that fails removes only what it wrote itself. A name already held by
// anything but a plain file (a folder, a device, a FIFO) is refused before anything is written under it, so the
// moves of commit() do not fail over what lies in the destination. Should a move fail all the same, every older
// file that the moves before it replaced is put back: the folder is as it was before commit().

#include <string>
#include <string_view>
#include <vector>

namespace rendsy::core {

class StagedFiles {
 public:
  // Makes the private folder in `folder`; GuiError when that fails.
  explicit StagedFiles(std::string folder);
  // Removes the private folder with whatever is still in it.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Writes the file `name` (no folder part) into the private folder; GuiError naming the final path when the
  // name is taken by something that is not a plain file or the write fails.
  void write(const std::string& name, std::string_view bytes);
  // Moves the written files into the destination folder in the order they were written and gives their final
  // paths. GuiError when a move fails; the files moved before it are taken out again and the older files they
  // replaced put back.
  std::vector<std::string> commit();

 private:
  // A file moved into place, and where the older file of its name is kept meanwhile (empty: there was none).
  struct Placed {
    std::string target;
    std::string older;
  };
  // Undoes the moves of `placed`, last first; false when an older file could not be put back.
  bool putBack(const std::vector<Placed>& placed);

  std::string folder_;
  std::string staging_;
  std::vector<std::string> names_;
  bool keepStaging_ = false;  // it holds older files that could not be put back
};

}  // namespace rendsy::core
