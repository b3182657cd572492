// The one export of libjoindle.so.
#include "joindle/joindle.h"
#include "pemu/library_entries.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int Joindle(int argc, const char* const* argv,
                                                              ProgressCallback callback, void* context) {
  return joindle::runJoindle(argc, argv, callback, context);
}

// The entry keeps the signature the muxer looks it up by.
static_assert(std::is_same_v<decltype(&Joindle), JoindleEntry>);
