// tilvex: turns a timecode file and its 4-bit subtitle bitmaps into a Quib subtitle file.

#include "platform/interrupt_cleanup.h"
#include "subtool/tilvex_run.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  platform::removeRegisteredPathsOnInterrupt("tilvex");
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return runTilvex(arguments, std::cout);
}
