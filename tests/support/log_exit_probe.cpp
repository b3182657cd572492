// Logs a number of lines through the log manager and ends at once, with the lines still queued, so that the
// tests can see whether the end of the process writes them: log_exit_probe <log file> <count> return|exit
#include "support/log_manager.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  LogManager& manager = LogManager::instance();
  manager.toggleLogger();
  manager.setLogFileName(argv[1]);
  const int count = std::atoi(argv[2]);
  for (int i = 0; i < count; ++i) manager.log("line " + std::to_string(i), GENERAL_ENTRY_TYPE);
  if (std::string(argv[3]) == "exit") std::exit(0);
  return 0;
}
