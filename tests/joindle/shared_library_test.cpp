// The deliverable libjoindle.so, loaded as the muxer loads it: one export, the entry, which runs a whole mux.
#include "pemu/library_entries.h"
#include "platform/dynlib.h"
#include "platform/file.h"
#include "test_files.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The context is the test's vector of messages. The text is copied into a string, so it need not
// outlive the call.
int collectErrors(void* context, int, int, const char* message) {
  if (message != nullptr) static_cast<std::vector<std::string>*>(context)->emplace_back(message);
  return 0;
}

TEST(JoindleSharedLibrary, ExportsOnlyTheEntryAndMuxesThroughIt) {
  const platform::DynamicLibrary library = platform::DynamicLibrary::load(PEMU_MUXING_LIBRARY, PEMU_BIN_DIR);
  ASSERT_TRUE(library.loaded()) << library.error();
  const auto entry = reinterpret_cast<JoindleEntry>(library.symbol(PEMU_MUXING_ENTRY));
  ASSERT_NE(entry, nullptr);
  // This is the mangled name of a C++ function inside the library; finding it would mean that
  // internal symbols are exported.
  EXPECT_EQ(library.symbol("_Z20parseMpegAudioHeaderPKhR15MpegAudioHeaderb"), nullptr);

  ScratchFolder folder;
  const std::string out = folder.file("out.pemu");
  const std::string video = joindle_test::dataFile("avi/video_only.avi");
  const std::string audio = joindle_test::dataFile("audio/tone.mp3");
  std::vector<std::string> errors;
  // The arguments follow the form of main: the program name comes first and counts, so 9 stands
  // for the name and four option pairs, without the closing null.
  const char* good[] = {"joindle.dll", "-o", out.c_str(), "-W", "1", "-v", video.c_str(), "-a", audio.c_str(), nullptr};
  EXPECT_EQ(entry(9, good, collectErrors, &errors), 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_GT(platform::sizeOfPath(out), 0);

  const char* bad[] = {"joindle.dll", "-o", out.c_str(), "-q", "1", nullptr};
  EXPECT_NE(entry(5, bad, collectErrors, &errors), 0);
  // The vector was empty after the good run, so this one message comes from the refused option
  // "-q".
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_NE(entry(5, bad, nullptr, nullptr), 0);  // no callback: nothing reported, still a failure
}

}  // namespace
