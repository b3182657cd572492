#include "muxer/cli/muxer_main.h"
#include "platform/interrupt_cleanup.h"

int main(int argc, char** argv) {
  platform::removeRegisteredPathsOnInterrupt("vorn");
  return runMuxer(argc, argv);
}
