/*
 * Puts each test into its own scratch folder, with the recording library set, before the test body
 * runs. Tests first fill that folder with data, subtitle and project files; generate() then runs
 * the generator on them and keeps what it printed.
 */
#include "tests/muxer/generator_fixture.h"

#include "muxer/source_location.h"
#include "muxer/subtitles/subtitle_builder.h"
#include "support/exceptions.h"

#include <filesystem>

// Members are built in declaration order, so folder_ exists before the others use its path. They
// go in reverse, which leaves the folder before folder_ is destroyed.
GeneratorFixture::GeneratorFixture()
    : workingFolder_(folder_.path()), record_("JOINDLE_RECORD", folder_.file("record.txt")) {
  generator_.setMuxingLibraryFolder(gentest::kRecordingLibrary);
}

void GeneratorFixture::copyData(const std::string& dataFile, const std::string& name) const {
  std::filesystem::copy_file(std::string(PEMU_TEST_DATA_DIR) + "/" + dataFile, folder_.file(name));
}

void GeneratorFixture::makeQuib(const std::string& name) const {
  SubtitleBuildOptions options;
  options.messages = [](const std::string&) {};
  const SubtitleBuildResult result = SubtitleBuilder(std::move(options))
                                         .buildSubtitleAvi(locationFromSystem(PEMU_TEST_DATA_DIR "/text/utf8_lf.srt"),
                                                           locationFromSystem(folder_.file(name)), 176, 144);
  ASSERT_TRUE(result.succeeded) << result.error;
}

void GeneratorFixture::writeProject(const std::string& text, const std::string& name) const {
  gentest::writeText(folder_.file(name), text);
}

// Exceptions are caught here so that both captures are ended on each path.
std::optional<std::string> GeneratorFixture::generate() {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  std::optional<std::string> message;
  try {
    generator_.createPemuMediaFile(u"p.xml", u"", u"out.pemu", u"", nullptr, nullptr);
  } catch (const PemuException& e) {
    message = e.getMessage();
  } catch (...) {
    message = "an exception other than PemuException";
  }
  out_ = ::testing::internal::GetCapturedStdout();
  err_ = ::testing::internal::GetCapturedStderr();
  return message;
}
