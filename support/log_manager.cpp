#include "log_manager.h"

#include <cstdlib>

namespace {

// Without this the lines still queued when the program ends would be lost, and the writer thread could still
// be running while the process tears itself down.
void writeEverythingAtExit() { LogManager::instance().flush(); }

}  // namespace

LogManager& LogManager::instance() {
  static LogManager* const manager = [] {
    auto* made = new LogManager();
    std::atexit(writeEverythingAtExit);
    return made;
  }();
  return *manager;
}

LogManager::LogManager() : logger(std::make_unique<NullLogger>()) {}

void LogManager::toggleLogger() {
  const bool wasOff = flag;
  std::unique_ptr<LoggerBase> next;
  if (wasOff) {
    next = std::make_unique<Logger>();
  } else {
    next = std::make_unique<NullLogger>();
  }
  next->setFileName(fileName);
  // The old logger writes all its queued lines as it goes; the new one opens no file before its first line.
  logger = std::move(next);
  flag = !wasOff;
}

void LogManager::log(std::string_view text, int32_t entryType) { logger->log(text, entryType); }

void LogManager::logError(std::string_view error, std::string_view sourceFile, int32_t line) {
  logger->logError(error, sourceFile, line);
}

void LogManager::flush() { logger->flush(); }

void LogManager::close() { logger->close(); }

void LogManager::setLogFileName(std::string_view name) {
  fileName = name;
  logger->setFileName(fileName);
}
