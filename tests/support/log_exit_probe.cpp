// Logs a number of lines through the log manager and ends at once, with the lines still queued, so that the
// tests can see whether the end of the process writes them: log_exit_probe <log file> <count> return|exit
#include "log_test_files.h"
#include "support/log_manager.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  LogManager& manager = LogManager::instance();
  manager.toggleLogger();
  manager.setLogFileName(argv[1]);
  logNumbered(manager, 0, std::atoi(argv[2]));
  if (std::string(argv[3]) == "exit") std::exit(0);
  return 0;
}
