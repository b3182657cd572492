#pragma once
// File names as the subtitle track tool takes them: both "/" and "\" separate folders, so names written for the
// GUI's conventions and names typed by hand open the same files.

#include <cstdint>
#include <string>
#include <string_view>

// The name as the system opens it: every "\" becomes "/".
std::string systemPath(std::string_view name);

// The folder part of a name: up to and including its last separator ("/" or "\"), and that separator's position
// counted from 0 (-1 and an empty text when the name has none).
struct FolderPart {
  std::string folder;
  int32_t separator = -1;
};
FolderPart folderPartOf(std::string_view name);

// True when both names exist and are the same file (the same file reached by any spelling or link).
bool isSameFile(const std::string& first, const std::string& second);
