#pragma once
// The conversion of a text subtitle file (SRT or MicroDVD) into a Quib subtitle file, as the mux job asks for it.

#include <optional>
#include <string>

// Converts `file` for a width x height picture into a new Quib subtitle file in `folder` (the system's temporary
// folder when empty) and gives that file's name; nothing, after printing why, when the conversion failed.
std::optional<std::u16string> convertTextSubtitle(const std::u16string& file, const std::u16string& folder, int width,
                                                  int height);
