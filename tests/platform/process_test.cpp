#include "platform/process.h"
#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct ProbeRecord {
  std::string cwd;
  int nice = 0;
  std::string fds;
  std::vector<std::string> argv;
};

class ProcessRunner : public testing::Test {
 protected:
  void SetUp() override {
    folder = platform::createTempDirectory("process_test");
    ASSERT_FALSE(folder.empty());
    out = folder + "/record";
    ::setenv("PROCESS_PROBE_OUT", out.c_str(), 1);
    ::unsetenv("PROCESS_PROBE_EXIT");
    ::unsetenv("PROCESS_PROBE_PRINT");
  }
  void TearDown() override {
    ::unsetenv("PROCESS_PROBE_OUT");
    ::unsetenv("PROCESS_PROBE_EXIT");
    ::unsetenv("PROCESS_PROBE_PRINT");
    platform::removeTree(folder);
  }

  ProbeRecord record() const {
    std::ifstream file(out, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string all = text.str();
    ProbeRecord r;
    std::istringstream lines(all);
    std::string line;
    size_t consumed = 0;
    for (int i = 0; i < 3 && std::getline(lines, line); ++i) {
      consumed += line.size() + 1;
      if (line.rfind("cwd=", 0) == 0) r.cwd = line.substr(4);
      if (line.rfind("nice=", 0) == 0) r.nice = std::stoi(line.substr(5));
      if (line.rfind("fds=", 0) == 0) r.fds = line.substr(4);
    }
    for (size_t start = consumed; start < all.size();) {
      const size_t end = all.find('\0', start);
      r.argv.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return r;
  }

  const std::string probe = PEMU_PROCESS_PROBE;
  std::string folder;
  std::string out;
};

TEST_F(ProcessRunner, ArgumentsArriveUnchangedWithoutAShell) {
  const std::vector<std::string> arguments = {probe,         "two words", "\"quoted\"",  "$(touch x)", "a;b|c&d",
                                              "-o out.pemu", "",          "back\\slash", "* ?"};
  ASSERT_EQ(platform::runProcess(arguments), 0);
  EXPECT_EQ(record().argv, arguments);
}

TEST_F(ProcessRunner, WorkingFolderIdlePriorityAndNoInheritedDescriptors) {
  // A descriptor opened without close-on-exec would reach a child started by a plain spawn.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);

  platform::ProcessOptions options;
  options.workingFolder = folder;
  ASSERT_EQ(platform::runProcess({probe}, options), 0);
  ::close(leaked);

  const ProbeRecord r = record();
  char resolved[4096];
  ASSERT_NE(::realpath(folder.c_str(), resolved), nullptr);
  EXPECT_EQ(r.cwd, resolved);
  EXPECT_EQ(r.nice, 19);
  EXPECT_EQ(r.fds, "");
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after) << "the caller's working folder must not change";
}

TEST_F(ProcessRunner, ExitCodeComesBackAndPollSeesTheEnd) {
  ::setenv("PROCESS_PROBE_EXIT", "7", 1);
  EXPECT_EQ(platform::runProcess({probe}), 7);

  platform::ChildProcess child = platform::startProcess({probe});
  int code = -1;
  while ((code = child.poll()) < 0 && child.running()) ::usleep(1000);
  EXPECT_EQ(code, 7);
  EXPECT_FALSE(child.running());
}

// What the probe prints with PROCESS_PROBE_PRINT=lines, in the order it writes it.
std::string probeOutput(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "out " + std::to_string(i) + "\nerr " + std::to_string(i) + "\n";
  return text;
}

std::string lastBytes(const std::string& text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

// Both streams go into one pipe that is read while the child runs: a child that prints far more than a pipe holds
// on both streams still ends, and what is kept is the end of what it printed, in its order.
TEST_F(ProcessRunner, OutputOfBothStreamsIsKeptInOrderAndBounded) {
  platform::ProcessOptions capture;
  capture.captureOutput = true;
  capture.idlePriority = false;  // on a busy machine a child at the lowest priority would take its time
  // 12000 lines are about 230 KB: several times what a pipe holds and what is kept.
  for (const int lines : {3, 12000}) {
    SCOPED_TRACE(lines);
    ::setenv("PROCESS_PROBE_PRINT", std::to_string(lines).c_str(), 1);
    ::setenv("PROCESS_PROBE_EXIT", "3", 1);
    const std::string printed = probeOutput(lines);
    const std::string kept = lastBytes(printed, platform::OutputTail::kLimit);

    platform::ChildProcess waited = platform::startProcess({probe}, capture);
    EXPECT_EQ(waited.wait(), 3);
    EXPECT_EQ(waited.output().text(), kept);
    EXPECT_EQ(waited.output().total(), printed.size());
    EXPECT_EQ(waited.output().cut(), printed.size() > kept.size());

    // Polled, as a window does, taking what is new each time.
    platform::ChildProcess polled = platform::startProcess({probe}, capture);
    std::string seen;
    uint64_t position = 0;
    int code = -1;
    while (polled.running()) {
      code = polled.poll();
      seen += polled.output().since(position);
      position = polled.output().total();
      ::usleep(500);
    }
    EXPECT_EQ(code, 3);
    EXPECT_EQ(lastBytes(seen, kept.size()), kept);
    EXPECT_EQ(polled.output().text(), kept);
  }
  // Without capture the child shares our streams and nothing is kept.
  ::setenv("PROCESS_PROBE_PRINT", "0", 1);
  platform::ChildProcess shared = platform::startProcess({probe});
  shared.wait();
  EXPECT_EQ(shared.output().total(), 0u);
}

// A process the child starts may keep the pipe open after the child has ended: the wait ends with the child.
TEST_F(ProcessRunner, WaitEndsWithTheChildEvenWhenItsOwnChildHoldsThePipe) {
  platform::ProcessOptions capture;
  capture.captureOutput = true;
  const auto start = std::chrono::steady_clock::now();
  platform::ChildProcess child = platform::startProcess({"/bin/sh", "-c", "sleep 60 & echo $!"}, capture);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  const std::string sleeper = child.output().text();
  ASSERT_FALSE(sleeper.empty());
  EXPECT_EQ(::kill(std::stoi(sleeper), SIGTERM), 0);
}

TEST(OutputTail, KeepsTheLastBytesAndSaysWhatIsNew) {
  platform::OutputTail tail;
  tail.append("abc");
  EXPECT_EQ(tail.since(0), "abc");
  EXPECT_EQ(tail.since(1), "bc");
  EXPECT_EQ(tail.since(3), "");
  EXPECT_FALSE(tail.cut());
  const std::string big(platform::OutputTail::kLimit - 1, 'x');
  tail.append(big);
  EXPECT_EQ(tail.text(), "c" + big);
  EXPECT_TRUE(tail.cut());
  EXPECT_EQ(tail.since(0), tail.text()) << "what is no longer kept is left out";
  tail.append(std::string(platform::OutputTail::kLimit + 5, 'y'));
  EXPECT_EQ(tail.text(), std::string(platform::OutputTail::kLimit, 'y'));
  EXPECT_EQ(tail.total(), 2 * platform::OutputTail::kLimit + 7);
}

TEST_F(ProcessRunner, FailedStartsReportTheSystemError) {
  struct Case {
    std::vector<std::string> arguments;
    platform::ProcessOptions options;
    int code;
    std::string subject;  // what the message blames
  };
  platform::ProcessOptions missingFolder;
  missingFolder.workingFolder = folder + "/missing";
  platform::ProcessOptions fileAsFolder;
  fileAsFolder.workingFolder = probe;
  const std::vector<Case> cases = {
      {{folder + "/no-such-program"}, {}, 2, "the program: " + folder + "/no-such-program"},
      {{"relative-name-not-searched"}, {}, 2, "the program: relative-name-not-searched"},
      // The program is there: the folder it was to run in is not.
      {{probe}, missingFolder, 2, "the folder to run it in: " + folder + "/missing"},
      {{probe}, fileAsFolder, 20, "the folder to run it in: " + probe},
      {{folder}, {}, 13, "the program: " + folder},  // a folder cannot be run
  };
  for (const Case& c : cases) {
    try {
      platform::runProcess(c.arguments, c.options);
      ADD_FAILURE() << c.arguments[0] << " started";
    } catch (const platform::ProcessStartError& error) {
      EXPECT_EQ(error.code(), c.code) << c.arguments[0];
      EXPECT_EQ(std::string(error.what()), "Create Process Error #" + std::to_string(c.code) + ": " +
                                               std::string(std::strerror(c.code)) + " (" + c.subject + ")");
    }
  }
  EXPECT_EQ(platform::processStartMessage(2), "Create Process Error #2: No such file or directory");
}

}  // namespace
