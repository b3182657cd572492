#include "muxer/cli/muxer_main.h"
#include "platform/interrupt_cleanup.h"

#include <cstdio>

int main(int argc, char** argv) {
  platform::removeRegisteredPathsOnInterrupt("vorn");
  // Line by line, as on a console: where both streams go into one pipe (the GUI's window of a run), the option
  // echo and the report must not arrive after the error that followed them.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  return runMuxer(argc, argv);
}
