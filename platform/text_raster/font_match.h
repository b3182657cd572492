#pragma once
// Finding font files through the system's font configuration: a face by family name, and the face that draws a
// character another face lacks. The configuration is loaded once for the process (loading it reads every font
// cache file, which costs far more than the queries made of it) and is used under one lock, so these calls may come
// from any thread.

#include <optional>
#include <string>

namespace platform {

// Weights on the font configuration's own scale (not the 100..900 scale of other systems).
enum class FontWeight { Regular, Bold, Black };

struct FontRequest {
  std::string family;  // a family name or a generic one ("sans-serif")
  FontWeight weight = FontWeight::Regular;
  bool italic = false;
};

struct FontFile {
  std::string path;
  int faceIndex = 0;
  std::string family;          // the family of the face found
  bool familyMatched = false;  // whether that family is the one asked for (ignoring case), not a substitute
};

// The installed face closest to the request, or none when the system has no font at all.
std::optional<FontFile> matchFont(const FontRequest& request);

// The installed outline face that has `codePoint`, chosen for standing in for face `faceIndex` of the font file
// `path`: of the faces with the character, the one the configuration ranks first for that face's own family
// (its aliases and generic family included) and its own weight, slant and width, so that a bold or italic face
// is stood in for by a bold or italic one where the installed faces offer it. None when no installed face has the
// character. `familyMatched` tells whether the face found is of the same family. The answers are kept for the
// process: after the first, a character costs one table look-up.
std::optional<FontFile> matchFontCovering(const std::string& path, int faceIndex, char32_t codePoint);

}  // namespace platform
