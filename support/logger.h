#pragma once
// The two loggers behind the log manager: NullLogger discards everything; Logger queues finished lines and
// writes them to its log file from a writer thread, so that the thread that logs never waits for the disk.

#include "support/call_thread.h"
#include "support/file_routines.h"
#include "support/log_entry_types.h"
#include "support/millisecond_clock.h"
#include "support/mutex.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

class LoggerBase {
 public:
  explicit LoggerBase(std::string name) : name(std::move(name)) {}
  virtual ~LoggerBase() = default;
  LoggerBase(const LoggerBase&) = delete;
  LoggerBase& operator=(const LoggerBase&) = delete;

  std::string getName() const { return name; }
  virtual void logError(std::string_view error, std::string_view sourceFile, int32_t line) = 0;
  virtual void log(std::string_view text, int32_t entryType) = 0;
  virtual void flush() = 0;
  virtual void close() = 0;
  virtual std::string getFileName() const { return fileName; }
  virtual void setFileName(std::string_view name) { fileName = name; }

 private:
  std::string name;

 protected:
  std::string fileName;
};

class NullLogger : public LoggerBase {
 public:
  NullLogger() : LoggerBase("Null Logger") {}
  void logError(std::string_view, std::string_view, int32_t) override {}
  void log(std::string_view, int32_t) override {}
  void flush() override {}
  void close() override {}
};

// Lines reach the file in the order they were logged, each exactly once. The file, named by setFileName (its
// bytes are the name), is created (emptied when it exists) when the first line is written under that name;
// lines written while no name is set, or while the file cannot be opened, are dropped.
class Logger : public ThreadTarget, public LoggerBase {
 public:
  Logger();
  // Writes every queued line and waits for the writer thread before the file is closed.
  ~Logger() override;

  // "time=<ms since construction>\tentryType=<type name>\t" + ("message=" for GENERAL_ENTRY_TYPE) + text.
  void log(std::string_view text, int32_t entryType) override;
  // "The error <error> occurred in the file <sourceFile> at line <line>".
  void logError(std::string_view error, std::string_view sourceFile, int32_t line) override;
  // Writes every queued line on the calling thread, then waits until no writer thread runs, so that on return
  // everything logged before the call is in the file.
  void flush() override;
  // Writes every queued line and closes the file; the next line opens it again and adds to what it holds.
  void close() override;
  // Closes the file and takes the new name; a name equal to the current one keeps the file and its lines.
  void setFileName(std::string_view name) override;
  std::string getFileName() const override;

  // The writer thread's work: drain the queue until it is seen empty under the lock.
  void run(int32_t argument) override;
  // The writer gave up: the next line starts a new writer, and flush or destruction write what is left.
  void onException(const PemuException& exception) override;

 private:
  void queueLine(std::string line);
  void drain();
  void writeLocked(std::string_view lines);
  void closeFileLocked();

  std::deque<std::string> queue;
  std::atomic<bool> running{false};
  FileHandle* file = nullptr;
  // Set once the current name has been opened: opening it again must keep its lines.
  bool fileStarted = false;
  mutable Win32Semaphore mutex;
  std::unique_ptr<CallThread> writerThread;
  MillisecondClock clock;
  uint32_t startTime;
  LogEntryTypeTable entryTypes;
};
