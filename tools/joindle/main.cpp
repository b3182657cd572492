// Runs the muxing library on this program's own arguments, as the muxer would call it:
//   joindle -o out.pemu -W 1 -v video.avi -a audio.mp3 -b subtitles.quib
// Errors go to the error stream; the exit code is the library's result.
#include "joindle/joindle.h"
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
  return joindle::runJoindle(argc, argv, report, nullptr);
}
