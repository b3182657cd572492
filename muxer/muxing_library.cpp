#include "muxer/muxing_library.h"

#include "pemu/library_entries.h"
#include "platform/dynlib.h"
#include "support/exceptions.h"

int callMuxingLibrary(const std::vector<std::string>& arguments, ProgressCallback callback, void* context,
                      const std::string& folder, std::string_view entryMissingMessage) {
  const platform::DynamicLibrary library = platform::DynamicLibrary::load(PEMU_MUXING_LIBRARY, folder);
  if (!library.loaded()) throw PemuException(std::string(kMuxingLibraryMissing));
  const auto entry = reinterpret_cast<JoindleEntry>(library.symbol(PEMU_MUXING_ENTRY));
  if (!entry) throw PemuException(std::string(entryMissingMessage));

  std::vector<const char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& word : arguments) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  return entry(static_cast<int>(arguments.size()), argv.data(), callback, context);
}
