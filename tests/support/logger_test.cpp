/*
 * Tests Logger directly: the format of its lines, their order and completeness, and when it
 * creates, empties or keeps its file. Logging only queues a line, and a background writer, flush,
 * close or the destructor gets it into the file. Tests therefore reach one of these points, or
 * poll, before they read the file. LogEntryTypeTable, which maps entry types to names and back, is
 * checked on its own.
 */
#include "support/logger.h"
#include "log_test_files.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>
#include <memory>
#include <regex>

namespace {

// Uses stat, so looking for a file never opens or creates it.
bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(Logger, LineFormats) {
  ScratchFolder folder;
  const std::string path = folder.file("format.log");
  // Only GENERAL_ENTRY_TYPE puts "message=" before the text; the other types write it bare, even
  // when it is empty. A number outside the table is written out in place of the name, negative
  // ones included.
  struct {
    int32_t type;
    const char* text;
    const char* pattern;
  } const cases[] = {
      {EVENT_ENTRY_TYPE, "started", R"(time=\d+\tentryType=EVENT_ENTRY_TYPE\tstarted)"},
      {EXCEPTION_ENTRY_TYPE, "bad", R"(time=\d+\tentryType=EXCEPTION_ENTRY_TYPE\tbad)"},
      {GENERAL_ENTRY_TYPE, "Title 1 done", R"(time=\d+\tentryType=GENERAL_ENTRY_TYPE\tmessage=Title 1 done)"},
      {STATE_CONTEXT_ENTRY_TYPE, "", R"(time=\d+\tentryType=STATE_CONTEXT_ENTRY_TYPE\t)"},
      {7, "x", R"(time=\d+\tentryType=Unknown event Id: 7\tx)"},
      {-3, "y", R"(time=\d+\tentryType=Unknown event Id: -3\ty)"},
  };
  {
    // The logger lives in its own block because its destructor has to write the queued lines
    // before the file is read below.
    Logger logger;
    logger.setFileName(path);
    for (const auto& c : cases) logger.log(c.text, c.type);
    logger.logError("E42", "muxer.cpp", 317);
  }
  // Binary mode keeps line endings as they are on disk, so a carriage return would be seen.
  std::ifstream in(path, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(whole.find('\r'), std::string::npos);
  ASSERT_EQ(whole.back(), '\n');

  const std::vector<std::string> lines = readLines(path);
  // The extra line comes from logError, which has no time stamp or entry type and so is compared
  // as exact text.
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(cases[i].pattern))) << lines[i];
  }
  EXPECT_EQ(lines.back(), "The error E42 occurred in the file muxer.cpp at line 317");
}

TEST(Logger, EntryTypeNamesAndNumbers) {
  const LogEntryTypeTable table;
  struct {
    int32_t id;
    const char* name;
  } const known[] = {
      {0, "EVENT_ENTRY_TYPE"}, {1, "EXCEPTION_ENTRY_TYPE"}, {2, "GENERAL_ENTRY_TYPE"}, {3, "STATE_CONTEXT_ENTRY_TYPE"}};
  for (const auto& k : known) {
    EXPECT_EQ(table.getTypeName(k.id), k.name);
    EXPECT_EQ(table.getTypeId(k.name), k.id);
  }
  EXPECT_EQ(table.getTypeName(4), "Unknown event Id: 4");
  // The smallest 32-bit value has no positive counterpart in the same type, so formatting by
  // negating it first would overflow.
  EXPECT_EQ(table.getTypeName(INT32_MIN), "Unknown event Id: -2147483648");
  for (const char* unknown : {"", "general_entry_type", "GENERAL_ENTRY_TYPE ", "Unknown event Id: 4"}) {
    // Unknown names give 0, which is also the number of EVENT_ENTRY_TYPE, so a caller cannot tell
    // the two apart by the result. Case and a trailing space count.
    EXPECT_EQ(table.getTypeId(unknown), 0) << unknown;
  }
}

// Bursts of lines, some logged while the writer still drains the previous burst, some while the caller flushes,
// some after the writer has ended: every line reaches the file once, in the order it was logged.
TEST(Logger, TenThousandLinesInBurstsEachOnceInOrder) {
  ScratchFolder folder;
  const std::string path = folder.file("bursts.log");
  {
    Logger logger;
    logger.setFileName(path);
    for (int burst = 0; burst < 10; ++burst) {
      logNumbered(logger, burst * 1000, 500);
      // Bursts 1, 4 and 7 flush halfway, with up to 500 lines queued that the writer may be
      // draining at the same moment.
      if (burst % 3 == 1) logger.flush();
      logNumbered(logger, burst * 1000 + 500, 500);
      // The pause after even bursts gives the writer time to run dry and end, so that the next
      // burst has to start a new one.
      if (burst % 2 == 0) sleepMs(5);
    }
  }
  const std::vector<std::string> lines = readLines(path);
  // Comparing whole lists catches a lost, doubled or misplaced line alike.
  EXPECT_EQ(messagesOf(lines), numbered(0, 10000));
  // Time stamps follow the order of logging.
  int64_t previous = 0;
  for (const std::string& line : lines) {
    // Skips the five characters of "time="; stoll then stops at the tab after the digits.
    // Neighbouring lines may share a time stamp, so equal values pass.
    const int64_t time = std::stoll(line.substr(5));
    EXPECT_GE(time, previous) << line;
    previous = time;
  }
}

// Nobody flushes here: the writer threads alone, started burst after burst, must write every line.
TEST(Logger, WriterLeavesNoLineBehind) {
  ScratchFolder folder;
  const std::string path = folder.file("writer.log");
  Logger logger;
  logger.setFileName(path);
  int next = 0;
  for (int burst = 0; burst < 200; ++burst) {
    // Burst sizes run from 1 to 7 and repeat, so the writer is started with short queues of
    // changing length. The 200 bursts make 794 lines: 28 rounds of 28, then 1 + 2 + 3 + 4.
    logNumbered(logger, next, 1 + burst % 7);
    next += 1 + burst % 7;
    if (burst % 10 == 0) sleepMs(1);
  }
  // Generous: the writer needs a few milliseconds; the wait only ends early.
  for (int waited = 0; waited < 10000 && readLines(path).size() < static_cast<size_t>(next); waited += 5) sleepMs(5);
  EXPECT_EQ(messagesOf(readLines(path)), numbered(0, next));
}

TEST(Logger, FileIsCreatedAtTheFirstLineUnderTheCurrentName) {
  ScratchFolder folder;
  const std::string first = folder.file("first.log");
  const std::string second = folder.file("second.log");
  // The old content shows the moment of emptying: it must survive both setFileName and a flush
  // with nothing queued, and go when the first line is written.
  std::ofstream(second) << "older content\n";
  Logger logger;
  logger.setFileName(first);
  logger.setFileName(second);
  EXPECT_EQ(logger.getFileName(), second);
  logger.flush();
  EXPECT_FALSE(exists(first));
  EXPECT_EQ(readLines(second), std::vector<std::string>{"older content"});

  logger.log("one", GENERAL_ENTRY_TYPE);
  logger.flush();
  EXPECT_FALSE(exists(first));
  EXPECT_EQ(messagesOf(readLines(second)), std::vector<std::string>{"one"});
}

TEST(Logger, RenamingMovesLaterLinesAndTheSameNameKeepsTheFile) {
  ScratchFolder folder;
  const std::string a = folder.file("a.log");
  const std::string b = folder.file("b.log");
  Logger logger;
  logger.setFileName(a);
  logger.log("to a", GENERAL_ENTRY_TYPE);
  logger.flush();
  logger.setFileName(b);
  logger.log("to b", GENERAL_ENTRY_TYPE);
  logger.flush();
  // Setting the name already in use must not start the file afresh, or only "b again" would be
  // left in it.
  logger.setFileName(b);
  logger.log("b again", GENERAL_ENTRY_TYPE);
  logger.flush();
  EXPECT_EQ(messagesOf(readLines(a)), std::vector<std::string>{"to a"});
  EXPECT_EQ(messagesOf(readLines(b)), (std::vector<std::string>{"to b", "b again"}));
}

TEST(Logger, CloseKeepsTheLinesAlreadyWritten) {
  ScratchFolder folder;
  const std::string path = folder.file("close.log");
  {
    Logger logger;
    logger.setFileName(path);
    logNumbered(logger, 0, 50);
    logger.close();
    EXPECT_EQ(messagesOf(readLines(path)), numbered(0, 50));
    // These ten lines are logged after close and never flushed by the test, so the destructor must
    // see that they are appended to the first fifty.
    logNumbered(logger, 50, 10);
  }
  EXPECT_EQ(messagesOf(readLines(path)), numbered(0, 60));
}

// A name that cannot be opened for writing loses the lines but neither blocks nor breaks the logger; a good
// name set afterwards gets the later lines.
TEST(Logger, UnusableFileNamesDropLinesWithoutHarm) {
  ScratchFolder folder;
  ASSERT_EQ(mkdir(folder.file("dir").c_str(), 0700), 0);
  // Three ways to fail: no name, a name that is a directory, and a file inside a folder that does
  // not exist.
  for (const std::string& bad : {std::string(), folder.file("dir"), folder.file("missing/x.log")}) {
    SCOPED_TRACE(bad);
    const std::string good = folder.file("good.log");
    {
      Logger logger;
      logger.setFileName(bad);
      for (int i = 0; i < 200; ++i) logger.log("lost", GENERAL_ENTRY_TYPE);
      logger.logError("E", "f", 1);
      logger.flush();
      logger.close();
      // The flush and close above deal with the lost lines under the bad name, so none of them
      // should turn up in the good file.
      logger.setFileName(good);
      logger.log("kept", GENERAL_ENTRY_TYPE);
    }
    // All three rounds use the same good.log. Each new logger empties it at its first line, so one
    // "kept" is expected every time, not a growing list.
    EXPECT_EQ(messagesOf(readLines(good)), std::vector<std::string>{"kept"});
    struct stat info;
    ASSERT_EQ(stat(folder.file("dir").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
  }
}

}  // namespace
