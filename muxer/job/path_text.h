#pragma once
// File names arrive from the command line and go to the operating system as UTF-8 bytes; the mux job keeps them
// as UTF-16 text.

#include <string>
#include <string_view>

// UTF-8 decoded; bytes that are not valid UTF-8 are taken one by one as ISO 8859-1.
std::u16string pathFromSystem(std::string_view bytes);
// UTF-8 encoded.
std::string pathToSystem(std::u16string_view path);
