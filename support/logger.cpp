#include "logger.h"

#include "support/text_convert.h"

namespace {

// Lines are written in batches of about this size: one system call for many short lines, while a thread that
// logs waits at most for one batch to be written.
constexpr size_t kBatchBytes = 64 * 1024;

}  // namespace

Logger::Logger() : LoggerBase("Logger"), writerThread(std::make_unique<CallThread>(this, 0)), startTime(clock.now()) {}

Logger::~Logger() {
  // The writer thread uses this object: it must have ended before any member goes.
  flush();
  writerThread.reset();
  ScopedLock lock(&mutex);
  closeFileLocked();
}

void Logger::log(std::string_view text, int32_t entryType) {
  // A wrap of the 32-bit clock shows as a negative time, as the difference is printed signed.
  const auto elapsed = static_cast<int32_t>(clock.now() - startTime);
  std::string line = "time=" + longToString(elapsed) + "\tentryType=" + entryTypes.getTypeName(entryType) + "\t";
  if (entryType == GENERAL_ENTRY_TYPE) line += "message=";
  line += text;
  queueLine(std::move(line));
}

void Logger::logError(std::string_view error, std::string_view sourceFile, int32_t line) {
  std::string text = "The error ";
  text += error;
  text += " occurred in the file ";
  text += sourceFile;
  text += " at line ";
  text += intToString(line);
  queueLine(std::move(text));
}

void Logger::queueLine(std::string line) {
  ScopedLock lock(&mutex);
  queue.push_back(std::move(line));
  if (running) return;
  running = true;
  // Starting waits for the previous writer, which has already cleared `running` and needs the lock no more.
  if (!writerThread->run()) {
    running = false;
    drain();
  }
}

void Logger::flush() {
  drain();
  writerThread->join();
}

void Logger::close() {
  ScopedLock lock(&mutex);
  drain();
  closeFileLocked();
}

void Logger::setFileName(std::string_view name) {
  ScopedLock lock(&mutex);
  if (name == fileName) return;
  closeFileLocked();
  fileStarted = false;
  fileName = name;
}

std::string Logger::getFileName() const {
  ScopedLock lock(&mutex);
  return fileName;
}

void Logger::run(int32_t) {
  for (;;) {
    drain();
    ScopedLock lock(&mutex);
    if (!lock.owns() || queue.empty()) {
      running = false;
      return;
    }
  }
}

void Logger::onException(const PemuException&) {
  ScopedLock lock(&mutex);
  running = false;
}

// Takes lines from the front of the queue and writes them, one batch per holding of the lock, until the queue
// is seen empty. The batch is written before the lock goes, so a flush on another thread cannot overtake it.
void Logger::drain() {
  std::string batch;
  for (;;) {
    ScopedLock lock(&mutex);
    if (!lock.owns() || queue.empty()) return;
    batch.clear();
    while (!queue.empty() && batch.size() < kBatchBytes) {
      batch += queue.front();
      batch += '\n';
      queue.pop_front();
    }
    writeLocked(batch);
  }
}

void Logger::writeLocked(std::string_view lines) {
  if (!file && !fileName.empty()) {
    // The first opening makes the log anew in place of any older file (never through a link standing there);
    // later ones add to it.
    file = fileStarted ? fileOpen(std::string_view(fileName), u"a") : fileCreateReplacing(fileName);
    if (file) fileStarted = true;
  }
  // Without a file the lines are dropped: a log that cannot be written must not stop the program.
  if (file) {
    fileWriteString(file, lines);
    fileFlush(file);
  }
}

void Logger::closeFileLocked() {
  if (file) fileClose(file);
  file = nullptr;
}
