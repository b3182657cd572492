#pragma once
// Finding a font file by family name through the system's font configuration.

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

}  // namespace platform
