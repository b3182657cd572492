/*
 * Checks how a Windows library name becomes a shared object name, and that loading takes the file
 * from the folder it is given and does not fall back on the current one.
 */
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

TEST(PlatformDynlib, WindowsNamesMapToSharedObjects) {
  // A folder and the .dll ending are dropped and the rest is lowercased, so C:\tools\Joindle.dll
  // gives libjoindle.so; a bare name gets the same prefix and ending.
  const std::pair<const char*, const char*> cases[] = {
      {"Joindle.dll", "libjoindle.so"}, {"vettle.dll", "libvettle.so"},
      {"VETTLE.DLL", "libvettle.so"},   {"C:\\tools\\Joindle.dll", "libjoindle.so"},
      {"probe", "libprobe.so"},
  };
  for (const auto& [windows, linux] : cases) EXPECT_EQ(sharedLibraryFileName(windows), linux) << windows;
}

TEST(PlatformDynlib, LoadsFromTheNamedFolderAndFindsTheEntry) {
  DynamicLibrary library = DynamicLibrary::load("Probe.dll", PEMU_PROBE_LIBRARY_DIR);
  ASSERT_TRUE(library.loaded()) << library.error();
  auto* entry = reinterpret_cast<int (*)()>(library.symbol("pemuProbe"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(), 42);
  EXPECT_EQ(library.symbol("noSuchEntry"), nullptr);
  DynamicLibrary moved = std::move(library);
  EXPECT_FALSE(library.loaded());
  EXPECT_TRUE(moved.loaded());
}

TEST(PlatformDynlib, NeverSearchesTheCurrentFolderOrPath) {
  // The probe sits in the current folder, but the program's own folder does not hold it.
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(PEMU_PROBE_LIBRARY_DIR), 0);
  DynamicLibrary library = DynamicLibrary::load("Probe.dll");
  // The current folder belongs to the whole process, so it is put back before the checks.
  EXPECT_EQ(::chdir(saved), 0);
  EXPECT_FALSE(library.loaded());
  EXPECT_FALSE(library.error().empty());
  EXPECT_EQ(library.symbol("pemuProbe"), nullptr);
}
