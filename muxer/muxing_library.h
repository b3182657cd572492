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

// What one call of the library's entry gave: its result (0 when the media file was written) and the last message
// it reported through the progress callback (why it failed; empty when it said nothing).
struct MuxingLibraryOutcome {
  int result = 0;
  std::string message;
};

// Loads the library from `folder` (the running program's own folder when empty), calls its entry once with the
// argument vector (its first word the library's own name; the words are handed on as they are, paths in UTF-8)
// and releases it. The caller's callback sees every report of the library, as if it had been handed over itself.
//
// Throws PemuException with kMuxingLibraryMissing when the library cannot be loaded, and with
// `entryMissingMessage` when it has no entry; the entry is then not called.
MuxingLibraryOutcome callMuxingLibrary(const std::vector<std::string>& arguments, ProgressCallback callback,
                                       void* context, const std::string& folder,
                                       std::string_view entryMissingMessage = kMuxingEntryMissing);

// "Joindle failed with result <result> for file : <output>", followed by the library's message in brackets when
// it gave one.
std::string muxingLibraryFailure(const MuxingLibraryOutcome& outcome, const std::string& output);
