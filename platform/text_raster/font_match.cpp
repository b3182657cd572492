#include "platform/text_raster/font_match.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

int fontconfigWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::Bold:
      return FC_WEIGHT_BOLD;
    case FontWeight::Black:
      return FC_WEIGHT_BLACK;
    case FontWeight::Regular:
      break;
  }
  return FC_WEIGHT_REGULAR;
}

bool hasFamily(const FcPattern* pattern, const char* family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(value), family) == 0) return true;
  }
  return false;
}

// The file, face and first family of a font pattern; none without a file.
std::optional<FontFile> fontFileOf(const FcPattern* pattern) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FontFile found;
  found.path = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch) found.faceIndex = index;
  FcChar8* family = nullptr;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch) {
    found.family = reinterpret_cast<const char*>(family);
  }
  return found;
}

// The faces that may stand in for one face, best first, each with the characters it has.
struct StandIns {
  struct Candidate {
    FontFile file;
    const FcCharSet* charset;  // owned by `sorted`
  };
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted;
  std::vector<Candidate> candidates;
  // Index into `candidates` per character asked for; -1 when no face has it.
  std::unordered_map<char32_t, int> answers;
};

// The sorted faces for the face in `path`: a pattern of the face's own families, weight, slant and width (as the
// file states them), completed by the configuration as any request is, then every installed face ranked against
// it. Only outline faces can be stroked, so the others are left out.
StandIns rankStandIns(FcConfig* config, const std::string& path, int faceIndex) {
  StandIns standIns;
  int count = 0;
  PatternPtr face(FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), static_cast<unsigned>(faceIndex),
                                  nullptr, &count));
  if (!face) return standIns;
  PatternPtr request(FcPatternCreate());
  if (!request) return standIns;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(face.get(), FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    FcPatternAddString(request.get(), FC_FAMILY, family);
  }
  for (const char* property : {FC_WEIGHT, FC_SLANT, FC_WIDTH}) {
    FcValue value;
    if (FcPatternGet(face.get(), property, 0, &value) == FcResultMatch) FcPatternAdd(request.get(), property, value, 0);
  }
  FcPatternAddBool(request.get(), FC_OUTLINE, FcTrue);
  FcConfigSubstitute(config, request.get(), FcMatchPattern);
  FcDefaultSubstitute(request.get());

  // Trimmed: a face that adds no character to those of the faces ranked before it could never be chosen.
  FcResult result = FcResultNoMatch;
  standIns.sorted.reset(FcFontSort(config, request.get(), FcTrue, nullptr, &result));
  if (!standIns.sorted) return standIns;
  FcChar8* firstFamily = nullptr;
  const bool named = FcPatternGetString(face.get(), FC_FAMILY, 0, &firstFamily) == FcResultMatch;
  for (int i = 0; i < standIns.sorted->nfont; ++i) {
    const FcPattern* candidate = standIns.sorted->fonts[i];
    FcBool outline = FcFalse;
    FcCharSet* charset = nullptr;
    if (FcPatternGetBool(candidate, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
    std::optional<FontFile> file = fontFileOf(candidate);
    if (!file) continue;
    file->familyMatched = named && hasFamily(candidate, reinterpret_cast<const char*>(firstFamily));
    standIns.candidates.push_back({std::move(*file), charset});
  }
  return standIns;
}

// The process's font configuration and what has been learnt from it. One lock guards both: font configuration
// objects are not to be used from two threads at once.
class FontLookup {
 public:
  static FontLookup& instance() {
    static FontLookup lookup;
    return lookup;
  }

  std::optional<FontFile> match(const FontRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!config_) return std::nullopt;
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, fontconfigWeight(request.weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only outline fonts can be stroked.
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config_, pattern.get(), &result));
    if (!match) return std::nullopt;
    std::optional<FontFile> found = fontFileOf(match.get());
    if (found) found->familyMatched = hasFamily(match.get(), request.family.c_str());
    return found;
  }

  std::optional<FontFile> covering(const std::string& path, int faceIndex, char32_t codePoint) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!config_) return std::nullopt;
    auto key = std::make_pair(path, faceIndex);
    auto found = standIns_.find(key);
    if (found == standIns_.end()) found = standIns_.emplace(key, rankStandIns(config_, path, faceIndex)).first;
    StandIns& standIns = found->second;
    auto answer = standIns.answers.find(codePoint);
    if (answer == standIns.answers.end()) {
      int chosen = -1;
      for (size_t i = 0; i < standIns.candidates.size() && chosen < 0; ++i) {
        const StandIns::Candidate& candidate = standIns.candidates[i];
        const bool same = candidate.file.path == path && candidate.file.faceIndex == faceIndex;
        if (!same && FcCharSetHasChar(candidate.charset, codePoint)) chosen = static_cast<int>(i);
      }
      answer = standIns.answers.emplace(codePoint, chosen).first;
    }
    if (answer->second < 0) return std::nullopt;
    return standIns.candidates[static_cast<size_t>(answer->second)].file;
  }

 private:
  // A configuration of our own rather than the library's process-wide one, so that it is freed at exit.
  FontLookup() : config_(FcInitLoadConfigAndFonts()) {}
  ~FontLookup() {
    standIns_.clear();  // the sorted faces refer into the configuration's caches
    if (config_) FcConfigDestroy(config_);
  }

  std::mutex mutex_;
  FcConfig* config_;
  std::map<std::pair<std::string, int>, StandIns> standIns_;
};

}  // namespace

std::optional<FontFile> matchFont(const FontRequest& request) { return FontLookup::instance().match(request); }

std::optional<FontFile> matchFontCovering(const std::string& path, int faceIndex, char32_t codePoint) {
  return FontLookup::instance().covering(path, faceIndex, codePoint);
}

}  // namespace platform
