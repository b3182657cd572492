#pragma once
// The process-wide owner of the current logger: at start the discarding NullLogger, switched to the file Logger
// and back by toggleLogger. Its operations are meant for one thread (the muxer's main thread).

#include "support/logger.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class LogManager {
 public:
  // The single manager, made on first use and kept until the process ends. When the process ends normally
  // (return from main or exit), every line logged before is written to the log file first.
  static LogManager& instance();

  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;

  // Replaces the discarding logger by a new file logger or the file logger by a new discarding logger; the new
  // one gets the manager's file name. A file logger that goes writes all its queued lines first.
  void toggleLogger();
  void log(std::string_view text, int32_t entryType);
  void logError(std::string_view error, std::string_view sourceFile, int32_t line);
  void flush();
  void close();
  // Keeps the name and hands it to the current logger.
  void setLogFileName(std::string_view name);
  std::string getLogFileName() const { return fileName_; }
  // True while logging is off (the discarding logger is in place).
  bool getFlag() const { return flag_; }

 private:
  LogManager();
  ~LogManager() = default;

  std::unique_ptr<LoggerBase> logger_;
  std::string fileName_;
  bool flag_ = true;
};
