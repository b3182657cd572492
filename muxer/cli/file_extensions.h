#pragma once
// The extension tests of the muxer's inputs. Endings compare without regard to ASCII case, and a name counts only
// when it is long enough to hold more than a bare ending.

#include <string_view>

bool isProjectFileExtension(std::u16string_view name);   // ".xml"
bool isVideoFileExtension(std::u16string_view name);     // ".avi", ".pemu"
bool isAudioFileExtension(std::u16string_view name);     // ".avi", ".mp2", ".mp3", ".ac3", ".pemu"
bool isSubtitleFileExtension(std::u16string_view name);  // ".avi", ".srt", ".sub", ".pemu", ".quib", ".psub", ".msub"

// Whether the last characters of `name` equal `ending`, ignoring ASCII case. Also used by the mux job.
bool endsWithIgnoringCase(std::u16string_view name, std::u16string_view ending);
