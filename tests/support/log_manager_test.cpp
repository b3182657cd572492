/*
 * Drives the one process-wide LogManager through toggling, naming, logging, flushing and closing,
 * then reads the log file back to see which lines arrived. Queued lines must be in the file once
 * toggling off, flush or close returns, so the tests read it directly afterwards without waiting.
 * The last test runs a separate program, because the end of a process cannot be observed from
 * inside it.
 */
#include "support/log_manager.h"
#include "log_test_files.h"
#include "tests/common/program_run.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <regex>

namespace {

// The manager lives for the whole process: every test starts and ends with logging off and no file name.
class LogManagerTest : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    LogManager& manager = LogManager::instance();
    // getFlag is true while logging is off, so this toggles only when logging is on; an
    // unconditional toggle would turn it on in every other case.
    if (!manager.getFlag()) manager.toggleLogger();
    manager.setLogFileName("");
  }
  LogManager& manager = LogManager::instance();
  // The fixture's members are destroyed after TearDown, so logging is already off when the folder
  // object goes away.
  ScratchFolder folder;
};

TEST_F(LogManagerTest, LinesLoggedWhileOffAreGone) {
  const std::string path = folder.file("run.log");
  EXPECT_TRUE(manager.getFlag());
  EXPECT_EQ(manager.getLogFileName(), "");
  manager.log("lost", GENERAL_ENTRY_TYPE);
  manager.logError("lost", "f", 1);
  manager.toggleLogger();
  EXPECT_FALSE(manager.getFlag());
  manager.setLogFileName(path);
  EXPECT_EQ(manager.getLogFileName(), path);
  manager.log("kept", GENERAL_ENTRY_TYPE);
  manager.logError("Bad chunk", "menu.cpp", 12);
  manager.toggleLogger();
  EXPECT_TRUE(manager.getFlag());
  EXPECT_EQ(manager.getLogFileName(), path);

  const std::vector<std::string> lines = readLines(path);
  // Exactly two lines: those logged while off are dropped, not held back until logging is turned
  // on.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(time=\d+\tentryType=GENERAL_ENTRY_TYPE\tmessage=kept)")))
      << lines[0];
  EXPECT_EQ(lines[1], "The error Bad chunk occurred in the file menu.cpp at line 12");
}

TEST_F(LogManagerTest, ToggleOffWritesEveryQueuedLine) {
  const std::string path = folder.file("toggle.log");
  manager.toggleLogger();
  manager.setLogFileName(path);
  logNumbered(manager, 0, 3000);
  // There is no flush before this, so toggling off alone must get all 3000 lines into the file.
  manager.toggleLogger();
  EXPECT_EQ(messagesOf(readLines(path)), numbered(0, 3000));
}

// Each new file logger starts the file afresh, but only when it writes its first line.
TEST_F(LogManagerTest, ToggleOnAgainStartsTheFileEmptyAtItsFirstLine) {
  const std::string path = folder.file("again.log");
  manager.toggleLogger();
  manager.setLogFileName(path);
  manager.log("first run", GENERAL_ENTRY_TYPE);
  manager.toggleLogger();
  // The pair turns logging off and on again. The flush that follows has nothing to write, so the
  // file must still hold the first run.
  manager.toggleLogger();
  manager.flush();
  EXPECT_EQ(messagesOf(readLines(path)), std::vector<std::string>{"first run"});
  manager.log("second run", GENERAL_ENTRY_TYPE);
  manager.flush();
  EXPECT_EQ(messagesOf(readLines(path)), std::vector<std::string>{"second run"});
}

TEST_F(LogManagerTest, FlushAndCloseLeaveEverythingInTheFile) {
  const std::string path = folder.file("flush.log");
  manager.toggleLogger();
  manager.setLogFileName(path);
  logNumbered(manager, 0, 500);
  manager.flush();
  EXPECT_EQ(messagesOf(readLines(path)), numbered(0, 500));
  logNumbered(manager, 500, 100);
  manager.close();
  EXPECT_EQ(messagesOf(readLines(path)), numbered(0, 600));
  // Logging goes on after close without another toggle or name, and it appends: 600 lines become
  // 601 instead of the file starting over.
  logNumbered(manager, 600, 1);
  manager.flush();
  EXPECT_EQ(messagesOf(readLines(path)), numbered(0, 601));
}

TEST_F(LogManagerTest, FolderAsLogFileNameNeitherCrashesNorHangs) {
  manager.toggleLogger();
  manager.setLogFileName(folder.path());
  for (int i = 0; i < 100; ++i) manager.log("nowhere", GENERAL_ENTRY_TYPE);
  manager.flush();
  manager.close();
  manager.toggleLogger();
  struct stat info;
  ASSERT_EQ(stat(folder.path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// A program that ends right after logging, by returning from main or by exit, still gets every line.
TEST_F(LogManagerTest, LinesStillQueuedWhenTheProgramEndsReachTheFile) {
  for (const char* ending : {"return", "exit"}) {
    SCOPED_TRACE(ending);
    const std::string path = folder.file(std::string(ending) + ".log");
    // The probe returns 2 when its argument count is wrong, so exit code 0 also shows that the
    // path, count and ending arrived.
    ASSERT_EQ(runProgram(PEMU_LOG_EXIT_PROBE, {path, "10000", ending}, folder.path()).exitCode, 0);
    EXPECT_EQ(messagesOf(readLines(path)), numbered(0, 10000));
  }
}

}  // namespace
