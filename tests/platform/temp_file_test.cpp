/*
 * Checks the temporary files and folders, and the lookup of the program's own folder, against the
 * real file system: modes are read back with stat and removal is confirmed by looking again. The
 * temp tests work in a ScratchFolder, itself made by createTempDirectory and cleared by
 * removeTree, so a fault in those two shows up in more than one test.
 */
#include "platform/temp_file.h"
#include "platform/exe_dir.h"
#include "platform/file.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>

using namespace platform;

TEST(PlatformTempFile, NamesAreDistinctExclusiveAndPrivate) {
  ScratchFolder folder;
  const std::string a = createTempFile("aax", ".tmp", folder.path());
  const std::string b = createTempFile("aax", ".tmp", folder.path());
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  for (const auto& name : {a, b}) {
    // With a start position of 0, rfind can match only at the front, so a result of 0 means
    // "starts with".
    EXPECT_EQ(name.rfind(folder.path() + "/aax", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_EQ(sizeOfPath(name), 0);
    struct stat info;
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  EXPECT_TRUE(createTempFile("aax", ".tmp", folder.file("missing-folder")).empty());
}

TEST(PlatformTempFile, FolderComesFromTmpdir) {
  ScratchFolder folder;
  const char* saved = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate what getenv returned; afterwards the pointer
  // only tells set from unset.
  const std::string savedValue = saved ? saved : "";
  ::setenv("TMPDIR", folder.path().c_str(), 1);
  EXPECT_EQ(tempDirectory(), folder.path());
  const std::string name = createTempFile("aax");
  EXPECT_EQ(name.rfind(folder.path() + "/aax", 0), 0u);
  ::setenv("TMPDIR", folder.file("nope").c_str(), 1);
  // A TMPDIR naming no existing folder is passed over.
  EXPECT_EQ(tempDirectory(), "/tmp");
  if (saved)
    ::setenv("TMPDIR", savedValue.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

TEST(PlatformTempFile, PrivateFolderAndRemoval) {
  ScratchFolder parent;
  const std::string dir = createTempDirectory("run-", parent.path());
  ASSERT_FALSE(dir.empty());
  struct stat info;
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // With a file inside, a plain rmdir would fail, so removeTree has to empty the folder first.
  const std::string inside = createTempFile("x", ".tmp", dir);
  ASSERT_FALSE(inside.empty());
  EXPECT_TRUE(removeTree(dir));
  EXPECT_FALSE(isDirectory(dir));
}

TEST(PlatformExeDir, IsTheFolderOfThisTestProgram) {
  const std::string dir = executableDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_NE(dir.back(), '/');
  EXPECT_TRUE(isDirectory(dir));
  EXPECT_TRUE(isRegularOrDeviceFile(dir + "/platform_tests"));
}
