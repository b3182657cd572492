// The checker library's export, loaded from the deliverables' folder as the muxer loads it: the callback
// sequence, the early failures, and the record as the caller sees it (names cut to 32 bytes, counts clamped,
// bytes the library does not own left as the caller had them).

#include "pemu/library_entries.h"
#include "platform/dynlib.h"
#include "tests/common/avi_records_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using avitest::bytesOf;

// Loads the library afresh for each test and calls its one entry as a foreign program would,
// through a plain function pointer. Tests go through call(), which also catches the printed text,
// and writeFile(), whose files are removed at the end.
class CheckerEntry : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so call() is not reached with an
  // entry that was not found.
  void SetUp() override {
    library_ = platform::DynamicLibrary::load(PEMU_CHECKER_LIBRARY, PEMU_BIN_DIR);
    ASSERT_TRUE(library_.loaded()) << library_.error();
    entry_ = reinterpret_cast<GetVideoInformationEntry>(library_.symbol(PEMU_CHECKER_ENTRY));
    ASSERT_NE(entry_, nullptr);
  }

  // Calls the entry with "vettle.dll" and the arguments; what it prints on standard output is kept in printed_.
  int call(std::vector<const char*> arguments, VideoInformation* info, ProgressCallback callback = nullptr,
           void* context = nullptr) {
    // The argument list was passed by value, so putting the library's name in front does not
    // change the caller's list. It takes the place of the program name that argument lists begin
    // with.
    arguments.insert(arguments.begin(), PEMU_CHECKER_LIBRARY);
    // Text already waiting in the buffer has to go out first, or it would end up in the capture
    // file and be taken for the library's output.
    std::fflush(stdout);
    // A writable array, because mkstemp replaces the six X characters in place; the finished name
    // is needed again to delete the file.
    char path[] = "/tmp/vettle-entry-XXXXXX";
    const int capture = ::mkstemp(path);
    // Keeps the real standard output, so that it can be put back after the call and later test
    // messages are seen.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(capture, STDOUT_FILENO);
    const int result = entry_(static_cast<int>(arguments.size()), arguments.data(), callback, context, info);
    // Has to happen before the old output is restored; text still in the buffer would otherwise go
    // to the console and be missing from the capture.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // Leaves only the text of the latest call in place, so a test with several calls must check
    // each one before making the next.
    printed_.clear();
    ::lseek(capture, 0, SEEK_SET);
    char buffer[4096];
    // Reads until the end or an error. The rewind just before is needed because the library's
    // output has moved the offset that both descriptors share to the end of the file.
    for (ssize_t n; (n = ::read(capture, buffer, sizeof buffer)) > 0;) printed_.append(buffer, static_cast<size_t>(n));
    ::close(capture);
    ::unlink(path);
    return result;
  }

  // The process id and a counter make the name unique, between test programs running at once and
  // within one test. A failed write is reported, but the path is still returned and noted for
  // removal.
  std::string writeFile(const avitest::Bytes& bytes) {
    const std::string path =
        ::testing::TempDir() + "vettle-entry-" + std::to_string(::getpid()) + "-" + std::to_string(files_++) + ".avi";
    EXPECT_TRUE(avitest::writeFile(path, bytes));
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& path : paths_) std::remove(path.c_str());
  }

  // Kept for as long as the test, because the entry pointer refers to code inside the loaded
  // library.
  platform::DynamicLibrary library_;
  GetVideoInformationEntry entry_ = nullptr;
  std::string printed_;
  std::vector<std::string> paths_;
  int files_ = 0;
};

struct Calls {
  std::vector<std::string> seen;
};

// Turns one callback into a short text such as "1/4 -", where the dash stands for a null message.
// The context must point to a Calls object, since it is cast without a check.
int recordCall(void* context, int current, int total, const char* message) {
  static_cast<Calls*>(context)->seen.push_back(std::to_string(current) + "/" + std::to_string(total) + " " +
                                               (message ? message : "-"));
  return 0;
}

std::string corpus(const char* name) { return std::string(PEMU_TEST_DATA_DIR) + "/avi/" + name; }

// A run that gets going makes four callbacks without a message, and the record then agrees with
// the printed verdict.
TEST_F(CheckerEntry, CallbackStepsOfARunThatGetsGoing) {
  Calls calls;
  VideoInformation info{};
  const std::string path = corpus("video_only.avi");
  EXPECT_EQ(call({"-i", path.c_str(), "-p", "HD"}, &info, recordCall, &calls), 0);
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"1/4 -", "2/4 -", "3/4 -", "4/4 -"}));
  EXPECT_NE(printed_.find("\nResult: PASS\n\n"), std::string::npos) << printed_;
  EXPECT_EQ(info.profile, 3);
  EXPECT_EQ(info.videoBitrate, 169u);
  EXPECT_STREQ(info.eightCC, "PEMUPM50");
  EXPECT_STREQ(info.fourCC, "00dc");
}

// Calls that stop before the check return 1. With a callback they send one message with -1 for
// both step and total, which a caller can tell from ordinary progress.
TEST_F(CheckerEntry, EarlyFailuresCheckNothing) {
  {
    Calls calls;
    // The missing record is reported through the callback alone: even with a valid option nothing
    // is printed.
    EXPECT_EQ(call({"-i", "x.avi"}, nullptr, recordCall, &calls), 1);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"-1/-1 Data structure not passed in."}));
    EXPECT_EQ(printed_, "");
  }
  {
    Calls calls;
    VideoInformation info{};
    // Here the reason is split: the callback gets a general message, and the printed text says
    // which option is missing.
    EXPECT_EQ(call({"-p", "HD"}, &info, recordCall, &calls), 1);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"-1/-1 Error parsing options."}));
    EXPECT_NE(printed_.find("Input filename not specified.\n"), std::string::npos) << printed_;
  }
  {
    VideoInformation info{};
    EXPECT_EQ(call({"--nothing", "-i", "x.avi"}, &info), 1);  // no callback: nothing to call
    EXPECT_NE(printed_.find("Unmatched option [--nothing]"), std::string::npos) << printed_;
  }
}

TEST_F(CheckerEntry, FileThatCannotBeOpenedGivesAZeroedRecordAndFail) {
  VideoInformation info;
  // Fills the record with a pattern, so that the zeros checked below must have been written by the
  // call and can't be left over from an empty record.
  std::memset(&info, 0xA5, sizeof info);
  const std::string path = corpus("damaged_not_riff.avi");
  // Returns 0 although the file is rejected: the return value says that a check was carried out,
  // and the verdict is in the printed text and the profile of -1.
  EXPECT_EQ(call({"-i", path.c_str()}, &info), 0);
  EXPECT_EQ(info.profile, -1);
  EXPECT_EQ(info.videoBitrate, 0u);
  EXPECT_EQ(info.audioTrackCount, 0);
  EXPECT_EQ(info.eightCC[0], 0);
  const std::string ending = "\nResult: FAIL\n\n";
  // Guards the subtraction below, which would wrap round to a huge position if less text had been
  // printed than expected.
  ASSERT_GE(printed_.size(), ending.size());
  EXPECT_EQ(printed_.substr(printed_.size() - ending.size()), ending);
}

// Builds a file with more tracks and odder names than the record can take. Stream numbers follow
// the order of adding: video is 0, the nine audio streams are 1 to 9, and the bitmap subtitle is
// 10, hence its chunk id "10sb".
TEST_F(CheckerEntry, SentinelRecordHoldsOnlyWhatTheLibraryWrote) {
  avitest::AviLayout layout;
  auto video = avitest::videoStream("PEMU", "PM50", 176, 144, 1798);
  video.header.rate = 30000;
  video.header.scale = 1001;
  layout.streams.push_back(video);
  const std::string longName(40, 'n');
  for (int i = 0; i < 9; ++i) {
    avitest::WaveFormatFields wave;
    // Only the third stream gets a format without a code in the record; the others share one that
    // has the code 1.
    wave.formatTag = i == 2 ? 0x161 : 0x55;
    wave.channels = 0xFFFF;  // -1 as a signed 16-bit value
    auto audio = avitest::audioStream(wave);
    if (i == 0) audio.name = bytesOf(longName);
    if (i == 1) audio.name = avitest::Bytes{'T', 'r', 'k', 0, 'x', 'y'};
    layout.streams.push_back(audio);
  }
  auto subtitle = avitest::bitmapSubtitleStream();
  subtitle.name = bytesOf("Deutsch");
  layout.streams.push_back(subtitle);
  layout.streams.push_back(avitest::textStream("Chapter"));
  layout.chunks.push_back({"00dc", avitest::Bytes{0, 0, 1, 0xB6, 0x00, 1, 2, 3}, 0x10});
  layout.chunks.push_back({"10sb", bytesOf("[00:00:00.000-00:00:01.000]----------"), 0});
  const std::string path = writeFile(avitest::buildAvi(layout));

  VideoInformation info;
  std::memset(&info, 0xA5, sizeof info);
  // Fatal, as the field checks below would otherwise only report the fill pattern.
  ASSERT_EQ(call({"-i", path.c_str(), "-p", "HD"}, &info), 0);

  // Nine audio streams are in the file; the count stops at the eight entries there is room for.
  EXPECT_EQ(info.audioTrackCount, 8);
  EXPECT_EQ(info.audioTracks[0].formatCode, 1);
  EXPECT_EQ(info.audioTracks[0].nameLength, 32);
  EXPECT_EQ(std::string(info.audioTracks[0].name, 32), longName.substr(0, 32));
  EXPECT_EQ(info.audioTracks[0].channels, -1);
  // A name with a NUL inside: the copy stops there and zero-fills the rest of its length, nothing beyond.
  EXPECT_EQ(info.audioTracks[1].nameLength, 6);
  EXPECT_EQ(std::string(info.audioTracks[1].name, 6), std::string("Trk\0\0\0", 6));
  EXPECT_EQ(static_cast<uint8_t>(info.audioTracks[1].name[6]), 0xA5);
  // A format the record has no code for keeps the caller's value.
  EXPECT_EQ(static_cast<uint32_t>(info.audioTracks[2].formatCode), 0xA5A5A5A5u);
  EXPECT_EQ(info.audioTracks[2].nameLength, 0);
  EXPECT_EQ(static_cast<uint8_t>(info.audioTracks[2].name[0]), 0xA5);

  EXPECT_EQ(info.subtitleTrackCount, 1);
  EXPECT_STREQ(info.subtitleTracks[0].chunkId, "10sb");
  // The reader takes no name for bitmap-subtitle streams.
  EXPECT_EQ(info.subtitleTracks[0].nameLength, 0);
  EXPECT_EQ(static_cast<uint8_t>(info.subtitleTracks[0].name[0]), 0xA5);
  EXPECT_EQ(static_cast<uint8_t>(info.subtitleTracks[1].chunkId[0]), 0xA5);  // entries beyond the count untouched
  EXPECT_EQ(info.chapterCount, 1);

  EXPECT_EQ(info.rate, 30000u);
  EXPECT_EQ(info.scale, 1001u);
  // 1798 * 1001 / 30000 is 59.99, and the fraction is dropped, not rounded. The file holds a
  // single video chunk, so the length comes from the header and not from counting chunks.
  EXPECT_EQ(info.duration, 59);  // 1798 frames at 29.97 fps
  EXPECT_EQ(info.width, 176);
  EXPECT_STREQ(info.fourCC, "00dc");
}

TEST_F(CheckerEntry, FastModeLeavesChunkIdsZero) {
  VideoInformation info;
  std::memset(&info, 0, sizeof info);
  const std::string path = corpus("audio_mp3_cbr.avi");
  ASSERT_EQ(call({"-i", path.c_str(), "-f"}, &info), 0);
  // Five bytes are compared, the four of an id and its terminator, so an id written only in part
  // would be noticed as well.
  EXPECT_EQ(std::string(info.audioTracks[0].chunkId, 5), std::string(5, '\0'));
  ASSERT_EQ(call({"-i", path.c_str()}, &info), 0);  // the next call sees only its own options
  EXPECT_STREQ(info.audioTracks[0].chunkId, "01wb");
}

// Mixes files that pass with one that is cut short and one that can't be opened, so the ways out
// of a run after an error are used too. Three rounds each would also show state carried over from
// one call to the next.
TEST_F(CheckerEntry, ManyCallsInOneProcess) {
  // Every run releases what it allocated (the sanitizer build checks for leaks at exit).
  for (const char* name : {"audio_mp3_cbr.avi", "audio_ac3_384k.avi", "damaged_truncated.avi", "thirteen_audio.avi",
                           "avix_continuation.avi", "codec311.avi"}) {
    SCOPED_TRACE(name);
    const std::string path = corpus(name);
    for (int i = 0; i < 3; ++i) {
      VideoInformation info{};
      EXPECT_EQ(call({"-i", path.c_str(), "-p", "HD"}, &info), 0);
    }
  }
}

}  // namespace
