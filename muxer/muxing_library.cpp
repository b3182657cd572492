/*
 * Runs the muxing library once and words its failure. The library is loaded, its entry looked up,
 * the arguments turned into a C argument vector, and the entry called with relayReport as its
 * callback, which keeps the last message for the outcome while the caller's callback still gets
 * each report.
 */
#include "muxer/muxing_library.h"

#include "pemu/library_entries.h"
#include "platform/dynlib.h"
#include "support/exceptions.h"

namespace {

// Passes every report on to the caller's callback and keeps the last message: the library says why it failed only
// there, and the command-line roads' callback drops it.
struct ReportRelay {
  ProgressCallback callback;
  void* context;
  std::string message;
};

// A report without a message leaves the last one standing. The caller's answer goes back to the
// library unchanged; without a callback the answer is 1.
int relayReport(void* context, int current, int total, const char* message) {
  auto* relay = static_cast<ReportRelay*>(context);
  if (message) relay->message = message;
  return relay->callback ? relay->callback(relay->context, current, total, message) : 1;
}

}  // namespace

MuxingLibraryOutcome callMuxingLibrary(const std::vector<std::string>& arguments, ProgressCallback callback,
                                       void* context, const std::string& folder, std::string_view entryMissingMessage) {
  const platform::DynamicLibrary library = platform::DynamicLibrary::load(PEMU_MUXING_LIBRARY, folder);
  if (!library.loaded()) throw PemuException(std::string(kMuxingLibraryMissing));
  const auto entry = reinterpret_cast<JoindleEntry>(library.symbol(PEMU_MUXING_ENTRY));
  if (!entry) throw PemuException(std::string(entryMissingMessage));

  std::vector<const char*> argv;
  // Three arguments give four pointers, the last one null and left out of the count passed on. The
  // pointers borrow the strings in `arguments`.
  argv.reserve(arguments.size() + 1);
  for (const std::string& word : arguments) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  ReportRelay relay{callback, context, {}};
  MuxingLibraryOutcome outcome;
  outcome.result = entry(static_cast<int>(arguments.size()), argv.data(), relayReport, &relay);
  outcome.message = std::move(relay.message);
  return outcome;
}

std::string muxingLibraryFailure(const MuxingLibraryOutcome& outcome, const std::string& output) {
  std::string text = "Joindle failed with result " + std::to_string(outcome.result) + " for file : " + output;
  if (!outcome.message.empty()) text += " (" + outcome.message + ")";
  return text;
}
