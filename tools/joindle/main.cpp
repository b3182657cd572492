// Runs the muxing library on this program's own arguments, as the muxer would call it:
//   joindle -o out.pemu -W 1 -v video.avi -a audio.mp3 -b subtitles.quib
// Errors go to the error stream; the exit code is the library's result.
#include "joindle/arguments.h"
#include "joindle/error.h"
#include "joindle/joindle.h"
#include "platform/file.h"
#include "platform/interrupt_cleanup.h"

#include <cstdio>

namespace {

int report(void* /*context*/, int current, int total, const char* message) {
  if (message != nullptr) {
    std::fprintf(stderr, "joindle: %s\n", message);
  } else if (current == total) {
    std::fprintf(stderr, "joindle: done\n");
  }
  return current;
}

}  // namespace

int main(int argc, char** argv) {
  platform::removeRegisteredPathsOnInterrupt("joindle");
  // The output is this program's result. A title appended to it in place is cut back by a signal until it is
  // complete. Arguments the library refuses, it reports itself.
  platform::InterruptCleanup appended;
  try {
    const joindle::JoindleArguments arguments = joindle::parseJoindleArguments(argc, argv);
    platform::declareResult(arguments.output);
    const int64_t size = arguments.append ? platform::sizeOfPath(arguments.output) : -1;
    if (size >= 0) appended.addAppended(arguments.output, size);
  } catch (const joindle::JoindleError&) {
  }
  const int result = joindle::runJoindle(argc, argv, report, nullptr);
  if (result == 0) platform::keepAppendedResult(appended);
  return result;
}
