#pragma once
// Whole-file reading and writing for the GUI's files. A file is written under a temporary name beside its final
// one and renamed into place only when every byte is on disk, so a failed write never leaves a cut-off file.
// Failures throw GuiError naming the file and the system's reason.

#include <string>
#include <string_view>

namespace rendsy::core {

std::string readWholeFile(const std::string& path);
void writeFileReplacing(const std::string& path, std::string_view bytes);

// The file name without its folder; the name without its extension (the part from the last full stop on).
std::string fileNameOf(std::string_view path);
std::string baseNameOf(std::string_view path);
// The folder part of a path, without a trailing separator ("." for a bare name).
std::string folderOf(std::string_view path);
// The extension including its full stop, or empty.
std::string extensionOf(std::string_view path);
// "folder/name", with no doubled separator.
std::string joinPath(std::string_view folder, std::string_view name);

}  // namespace rendsy::core
