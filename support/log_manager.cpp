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

LogManager::LogManager() : logger_(std::make_unique<NullLogger>()) {}

void LogManager::toggleLogger() {
  const bool wasOff = flag_;
  std::unique_ptr<LoggerBase> next;
  if (wasOff) {
    next = std::make_unique<Logger>();
  } else {
    next = std::make_unique<NullLogger>();
  }
  next->setFileName(fileName_);
  // The old logger writes all its queued lines as it goes; the new one opens no file before its first line.
  logger_ = std::move(next);
  flag_ = !wasOff;
}

void LogManager::log(std::string_view text, int32_t entryType) { logger_->log(text, entryType); }

void LogManager::logError(std::string_view error, std::string_view sourceFile, int32_t line) {
  logger_->logError(error, sourceFile, line);
}

void LogManager::flush() { logger_->flush(); }

void LogManager::close() { logger_->close(); }

void LogManager::setLogFileName(std::string_view name) {
  fileName_ = name;
  logger_->setFileName(fileName_);
}
