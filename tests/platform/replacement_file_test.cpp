#include "platform/replacement_file.h"
#include "platform/interrupt_cleanup.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

using namespace platform;

namespace {

using scratch::contents;
using scratch::putFile;

bool writeText(const ReplacementFile& file, const std::string& text) {
  return writeFully(file.fd(), text.data(), text.size());
}

// The child's wait status; a child still running after ten seconds is killed, so a fault fails the test instead
// of hanging it.
int waitBriefly(pid_t child) {
  int status = 0;
  for (int tenths = 0; tenths < 100; ++tenths) {
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    ::usleep(100000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  ADD_FAILURE() << "the child did not end";
  return status;
}

// Runs `prepare` in a child process whose interrupt signals have their default actions (a test run started in the
// background may inherit ignored signals, which the handlers leave ignored). `prepare` ends by calling the waiting
// function it is given, so that what it made is still alive when the signal comes; then the child is sent
// `signalNumber`, and its wait status is given once it has ended.
template <typename Prepare>
int statusAfterSignal(int signalNumber, Prepare prepare) {
  int ready[2];
  if (::pipe(ready) != 0) {
    ADD_FAILURE() << "no pipe";
    return 0;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    for (int caught : {SIGINT, SIGTERM, SIGHUP}) std::signal(caught, SIG_DFL);
    prepare([&] {
      ::write(ready[1], "r", 1);
      for (;;) ::pause();
    });
    ::_exit(125);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool prepared = child > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!prepared) {
    ADD_FAILURE() << "the child did not prepare";
    if (child > 0) ::kill(child, SIGKILL);
  } else if (::kill(child, signalNumber) != 0) {
    ADD_FAILURE() << "the signal was not sent";
  }
  return child > 0 ? waitBriefly(child) : 0;
}

}  // namespace

TEST(ReplacementFile, TheTargetKeepsItsOlderFileUntilTheNewOneIsWhole) {
  ScratchFolder folder;
  const std::string target = folder.file("result.bin");
  putFile(target, "OLD");
  {
    ReplacementFile file(target);
    ASSERT_TRUE(file.valid());
    ASSERT_TRUE(writeText(file, "NEW CONTENTS"));
    EXPECT_EQ(contents(target), "OLD");
    EXPECT_EQ(folder.names().size(), 2u);
    EXPECT_EQ(file.temporaryPath().rfind(folder.path() + "/.result.bin.", 0), 0u) << file.temporaryPath();
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(contents(target), "NEW CONTENTS");
  EXPECT_EQ(folder.names(), std::set<std::string>{"result.bin"});

  // Given up, or never committed: the older file stays and the new one goes.
  {
    ReplacementFile file(target);
    ASSERT_TRUE(writeText(file, "LOST"));
  }
  ReplacementFile discarded(target);
  ASSERT_TRUE(writeText(discarded, "LOST"));
  discarded.discard();
  EXPECT_FALSE(discarded.commit());
  EXPECT_EQ(contents(target), "NEW CONTENTS");
  EXPECT_EQ(folder.names(), std::set<std::string>{"result.bin"});
}

TEST(ReplacementFile, ALinkInTheTargetsPlaceIsReplacedNotFollowed) {
  ScratchFolder folder;
  const std::string victim = folder.file("someone-elses.txt"), target = folder.file("tmp.xml");
  putFile(victim, "keep me");
  ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
  ASSERT_TRUE(replaceFileContents(target, "<x/>", 4));
  EXPECT_EQ(contents(victim), "keep me");
  struct stat info;
  ASSERT_EQ(::lstat(target.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(contents(target), "<x/>");
}

TEST(ReplacementFile, NewFilesGetTheUsualPermissionsLessTheUmask) {
  ScratchFolder folder;
  const struct {
    mode_t umask;
    mode_t permissions;
  } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}, {0, 0666}};
  for (const auto& c : cases) {
    const std::string target = folder.file("out" + std::to_string(c.umask));
    const mode_t before = ::umask(c.umask);
    const bool written = replaceFileContents(target, "x", 1);
    ::umask(before);
    ASSERT_TRUE(written);
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.permissions) << std::oct << c.umask;
  }
}

TEST(ReplacementFile, DevicesFifosAndFoldersAreNeverReplaced) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.file("dir").c_str(), 0700), 0);
  for (const std::string& target :
       {folder.file("pipe"), folder.file("dir"), std::string("/dev/null"), folder.file("missing/out"), std::string()}) {
    ReplacementFile file(target);
    EXPECT_FALSE(file.valid()) << target;
    EXPECT_FALSE(file.commit()) << target;
  }
  struct stat info;
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"dir", "pipe"}));
}

TEST(ReplacementFile, AWriteStoppedByAFileSizeCapKeepsTheOlderFile) {
  ScratchFolder folder;
  const std::string target = folder.file("big.bin");
  putFile(target, "OLD");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A write past the cap fails as on a full disk instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &cap);
    const std::string bytes(10000, 'x');
    _exit(replaceFileContents(target, bytes.data(), bytes.size()) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(contents(target), "OLD");
  EXPECT_EQ(folder.names(), std::set<std::string>{"big.bin"});
}

TEST(ReplacementFile, SameExistingFileSeesThroughSpellingsAndLinks) {
  ScratchFolder folder;
  putFile(folder.file("a"), "a");
  putFile(folder.file("b"), "b");
  ASSERT_EQ(::symlink(folder.file("a").c_str(), folder.file("link").c_str()), 0);
  EXPECT_TRUE(isSameExistingFile(folder.file("a"), folder.path() + "/./a"));
  EXPECT_TRUE(isSameExistingFile(folder.file("a"), folder.file("link")));
  EXPECT_FALSE(isSameExistingFile(folder.file("a"), folder.file("b")));
  EXPECT_FALSE(isSameExistingFile(folder.file("a"), folder.file("missing")));
}

// The signal's message tells what it left: before the result is renamed into place, that older results were kept;
// after, that the new file is complete (its work folder goes all the same).
TEST(InterruptCleanup, TheMessageSaysWhetherTheNewResultIsInPlace) {
  for (const bool published : {false, true}) {
    SCOPED_TRACE(published);
    ScratchFolder folder;
    const std::string target = folder.file("result.pemu");
    const std::string work = folder.file("work");
    const std::string messages = folder.file("stderr.txt");
    putFile(target, "OLD");
    const int status = statusAfterSignal(SIGTERM, [&](auto waitForTheSignal) {
      const int err = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(126);
      removeRegisteredPathsOnInterrupt("probe");
      ::mkdir(work.c_str(), 0700);
      InterruptCleanup folderCleanup(work, true);
      putFile(work + "/result.pemu", "NEW");
      declareResult(target);
      if (published && renameFile(work + "/result.pemu", target) != 0) ::_exit(3);
      waitForTheSignal();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(contents(target), published ? "NEW" : "OLD");
    EXPECT_EQ(contents(messages),
              published ? "probe: terminated (SIGTERM); the new file is complete, work files were removed\n"
                        : "probe: terminated (SIGTERM); unfinished files were removed and older results left as they "
                          "were\n");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"result.pemu", "stderr.txt"}));
  }
}

// A result that grows in place (a title appended to a media file) is cut back to its old size by a signal, until
// the program keeps it; from then on the message says that the new file is complete.
TEST(InterruptCleanup, AnAppendedResultIsCutBackUntilItIsKept) {
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept);
    ScratchFolder folder;
    const std::string target = folder.file("film.pemu");
    const std::string messages = folder.file("stderr.txt");
    putFile(target, "OLD");
    const int status = statusAfterSignal(SIGHUP, [&](auto waitForTheSignal) {
      const int err = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(126);
      removeRegisteredPathsOnInterrupt("probe");
      declareResult(target);
      InterruptCleanup appended;
      appended.addAppended(target, 3);
      const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0 || !writeFully(fd, "NEW", 3)) ::_exit(3);
      ::close(fd);
      if (kept) keepAppendedResult(appended);
      waitForTheSignal();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    EXPECT_EQ(contents(target), kept ? "OLDNEW" : "OLD");
    EXPECT_EQ(contents(messages),
              kept ? "probe: hung up (SIGHUP); the new file is complete, work files were removed\n"
                   : "probe: hung up (SIGHUP); unfinished files were removed and older results left as they were\n");
  }
}

TEST(InterruptCleanup, ASignalRemovesTheRegisteredPathsAndEndsTheProgramByThatSignal) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    ScratchFolder folder;
    const std::string target = folder.file("result.pemu");
    const std::string work = folder.file("work");
    putFile(target, "OLD");
    const int status = statusAfterSignal(signalNumber, [&](auto waitForTheSignal) {
      removeRegisteredPathsOnInterrupt("probe");
      ReplacementFile file(target);
      writeFully(file.fd(), "HALF", 4);
      ::mkdir(work.c_str(), 0700);
      ::mkdir((work + "/inner").c_str(), 0700);
      putFile(work + "/a.tmp", "a");
      putFile(work + "/inner/b.tmp", "b");
      InterruptCleanup folderCleanup(work, true);
      // A path no longer registered stays.
      InterruptCleanup gone(folder.file("kept"), false);
      putFile(folder.file("kept"), "kept");
      gone.remove();
      waitForTheSignal();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(contents(target), "OLD");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"kept", "result.pemu"}));
  }
}
