#pragma once
// Locations of media sources and work files are wide text; files are opened, and named in messages, by their
// UTF-8 form.

#include <string>
#include <string_view>

// The UTF-8 form of the location; an empty text (which opens nothing) when the location is not valid UTF-16.
std::string locationToSystem(std::u16string_view location);
// The UTF-8 form for a message; a location that is not valid UTF-16 is shown unit by unit.
std::string locationForMessage(std::u16string_view location);
// A name as the system gives it (a command-line word): UTF-8 decoded; bytes that are not UTF-8 are taken one by one.
std::u16string locationFromSystem(std::string_view bytes);
