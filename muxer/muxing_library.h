#pragma once
// One run of the muxing library: loaded from its folder for a single call of its entry and released afterwards,
// whatever the call did.

#include "pemu/progress_callback.h"

#include <string>
#include <string_view>
#include <vector>

// What the title writer reports when the library or its entry cannot be found.
inline constexpr std::string_view kMuxingLibraryMissing =
    "Could not locate Joindle.dll, please ensure that it's in your path";
inline constexpr std::string_view kMuxingEntryMissing =
    "Could not locate function Joindle in Joindle.dll must have a version problem?";

// Loads the library from `folder` (the running program's own folder when empty), calls its entry once with the
// argument vector (its first word the library's own name; the words are handed on as they are, paths in UTF-8)
// and releases it. Gives the entry's result: 0 when the media file was written.
//
// Throws PemuException with kMuxingLibraryMissing when the library cannot be loaded, and with
// `entryMissingMessage` when it has no entry; the entry is then not called.
int callMuxingLibrary(const std::vector<std::string>& arguments, ProgressCallback callback, void* context,
                      const std::string& folder, std::string_view entryMissingMessage = kMuxingEntryMissing);
