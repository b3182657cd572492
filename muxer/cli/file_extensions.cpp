/*
 * Decides whether a name ends in one of a fixed list of endings, ignoring ASCII case. Each public
 * test hands its lists and minimum name lengths to one helper, which leaves the comparison to
 * endsWithIgnoringCase.
 */
#include "muxer/cli/file_extensions.h"

#include "support/text_convert.h"

#include <initializer_list>

bool endsWithIgnoringCase(std::u16string_view name, std::u16string_view ending) {
  // A shorter name would make the subtraction below wrap around, and substr would throw.
  if (name.size() < ending.size()) return false;
  return toLowerWString(name.substr(name.size() - ending.size())) == toLowerWString(ending);
}

namespace {

// Four-character endings need a name of at least `minimumForFour` characters, five-character endings one of at
// least `minimumForFive`.
bool hasAcceptedEnding(std::u16string_view name, size_t minimumForFour, std::initializer_list<const char16_t*> four,
                       size_t minimumForFive, std::initializer_list<const char16_t*> five) {
  // The minimum counts the whole name: with 5, "a.avi" is compared and a bare ".avi" is not.
  if (name.size() >= minimumForFour) {
    for (const char16_t* ending : four) {
      if (endsWithIgnoringCase(name, ending)) return true;
    }
  }
  if (name.size() >= minimumForFive) {
    for (const char16_t* ending : five) {
      if (endsWithIgnoringCase(name, ending)) return true;
    }
  }
  return false;
}

}  // namespace

// With a minimum of 4 a bare ".xml" is accepted too.
bool isProjectFileExtension(std::u16string_view name) { return hasAcceptedEnding(name, 4, {u".xml"}, 0, {}); }

bool isVideoFileExtension(std::u16string_view name) { return hasAcceptedEnding(name, 5, {u".avi"}, 6, {u".pemu"}); }

bool isAudioFileExtension(std::u16string_view name) {
  return hasAcceptedEnding(name, 5, {u".avi", u".mp2", u".mp3", u".ac3"}, 6, {u".pemu"});
}

bool isSubtitleFileExtension(std::u16string_view name) {
  return hasAcceptedEnding(name, 5, {u".avi", u".srt", u".sub"}, 6, {u".pemu", u".quib", u".psub", u".msub"});
}
