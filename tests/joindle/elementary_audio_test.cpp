// MPEG audio and AC-3 files as sources: tags skipped, one chunk per whole frame, the stream described by its first
// frame.
#include "joindle/sources/elementary_audio.h"
#include "avi/mpeg_audio_vbr.h"
#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "test_files.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using joindle::JoindleError;
using joindle::SourceChunk;

using joindle_test::dataFile;
using joindle_test::readFile;
using joindle_test::writeFile;

std::vector<SourceChunk> frames(const joindle::SourceStream& stream) {
  std::vector<SourceChunk> all;
  SourceChunk chunk;
  for (auto cursor = stream.chunks(); cursor->next(chunk);) all.push_back(chunk);
  return all;
}

TEST(JoindleElementaryAudio, FilesSplitIntoFramesBetweenTheirTags) {
  struct Case {
    const char* file;
    size_t frames;
    uint64_t first;  // position of the first frame
    uint64_t tail;   // bytes after the last whole frame
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint32_t samples;  // per frame: the strh scale
  };
  const Case cases[] = {
      {"tone.mp3", 96, 321, 128, 0x55, 2, 44100, 1152},
      {"tone_vbr.mp3", 96, 731, 0, 0x55, 2, 44100, 1152},  // the Xing header frame is no sound
      {"tone_lsf.mp3", 97, 0, 0, 0x55, 1, 22050, 576},
      {"tone_1frame.mp3", 1, 0, 0, 0x55, 2, 44100, 1152},
      {"tone_truncated.mp3", 95, 0, 218, 0x55, 2, 44100, 1152},  // the cut last frame is left out
      {"tone.mp2", 105, 0, 0, 0x50, 2, 48000, 1152},
      {"tone.ac3", 79, 0, 0, 0x2000, 2, 48000, 1536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dataFile(std::string("audio/") + c.file);
    const auto stream = joindle::openElementaryAudio(path);
    const std::vector<SourceChunk> all = frames(*stream);
    ASSERT_EQ(all.size(), c.frames);
    EXPECT_EQ(all.front().dataPosition, c.first);
    for (size_t i = 1; i < all.size(); ++i) {
      ASSERT_EQ(all[i].dataPosition, all[i - 1].dataPosition + all[i - 1].size) << "frames follow each other";
    }
    EXPECT_EQ(all.back().dataPosition + all.back().size + c.tail, readFile(path).size());
    EXPECT_FALSE(all.front().hasHeader);

    const auto& d = stream->description();
    EXPECT_EQ(getLe16(d.format.data()), c.tag);
    EXPECT_EQ(getLe16(d.format.data() + 2), c.channels);
    EXPECT_EQ(getLe32(d.format.data() + 4), c.rate);
    EXPECT_EQ(d.header.scale, c.samples);
    EXPECT_EQ(d.header.rate, c.rate);
    EXPECT_EQ(d.header.sampleSize, 0u);
    EXPECT_DOUBLE_EQ(stream->audioChunkSeconds(all.front().size), double(c.samples) / c.rate);
  }
}

TEST(JoindleElementaryAudio, DamagedDataAndTagFootersAreSkipped) {
  ScratchFolder folder;
  const std::vector<uint8_t> mp3 = readFile(dataFile("audio/tone_lsf.mp3"));
  // An ID3v2.4 tag with a footer (20 bytes of header and footer around 6 bytes), then the frames with 300 bytes of
  // noise and a stray sync pattern after the tenth frame.
  std::vector<uint8_t> file = {'I', 'D', '3', 4,   0,   0x10, 0, 0, 0,    6, 1, 2, 3,
                               4,   5,   6,   '3', 'D', 'I',  4, 0, 0x10, 0, 0, 0, 6};
  const auto probe = joindle::openElementaryAudio(dataFile("audio/tone_lsf.mp3"));
  const std::vector<SourceChunk> original = frames(*probe);
  const uint64_t cut = original[10].dataPosition;
  file.insert(file.end(), mp3.begin(), mp3.begin() + static_cast<long>(cut));
  std::vector<uint8_t> noise(300, 0x55);
  const uint8_t strayHeader[4] = {0xFF, 0xF3, 0x40, 0xC4};  // a header of this very stream, but no frame follows it
  std::copy(strayHeader, strayHeader + 4, noise.begin() + 100);
  file.insert(file.end(), noise.begin(), noise.end());
  file.insert(file.end(), mp3.begin() + static_cast<long>(cut), mp3.end());
  writeFile(folder.file("damaged.mp3"), file);

  const auto stream = joindle::openElementaryAudio(folder.file("damaged.mp3"));
  const std::vector<SourceChunk> all = frames(*stream);
  ASSERT_EQ(all.size(), original.size());
  EXPECT_EQ(all.front().dataPosition, 26u);
  EXPECT_EQ(all[10].dataPosition, 26 + cut + 300);
  EXPECT_EQ(all[10].size, original[10].size);
}

TEST(JoindleElementaryAudio, LongRunsOfDataThatIsNotAudioAreWarnedAboutWithTheirLength) {
  ScratchFolder folder;
  const std::vector<uint8_t> mp3 = readFile(dataFile("audio/tone_lsf.mp3"));
  const std::vector<SourceChunk> original = frames(*joindle::openElementaryAudio(dataFile("audio/tone_lsf.mp3")));
  const uint64_t cut = original[10].dataPosition;
  const struct {
    size_t junk;
    bool warned;
  } cases[] = {{300, false}, {4096, false}, {20000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.junk);
    std::vector<uint8_t> file(mp3.begin(), mp3.begin() + static_cast<long>(cut));
    file.insert(file.end(), c.junk, 0x55);
    file.insert(file.end(), mp3.begin() + static_cast<long>(cut), mp3.end());
    const std::string path = folder.file("junk.mp3");
    writeFile(path, file);
    testing::internal::CaptureStderr();
    const std::vector<SourceChunk> all = frames(*joindle::openElementaryAudio(path));
    const std::string warnings = testing::internal::GetCapturedStderr();
    ASSERT_EQ(all.size(), original.size());
    const std::string expected = "Warning: " + std::to_string(c.junk) + " bytes that are not audio lie between " +
                                 "frames at " + std::to_string(cut) + " : " + path + "\n";
    EXPECT_EQ(warnings, c.warned ? expected : "");
  }
}

TEST(JoindleElementaryAudio, FrameSearchesThroughHostileDataEndInLinearTime) {
  // Valid headers every four bytes whose frames are never followed by another: each candidate looks ahead by a
  // frame and the search steps back to the next byte. The frame walk and the first-frame search both end with
  // the data (the time this takes is watched by the muxing benchmark).
  ScratchFolder folder;
  std::vector<uint8_t> hostile;
  for (int i = 0; i < 64 * 1024; ++i) hostile.insert(hostile.end(), {0xFF, 0xFB, 0x90, 0x00});
  writeFile(folder.file("hostile.mp3"), hostile);
  EXPECT_THROW(joindle::openElementaryAudio(folder.file("hostile.mp3")), JoindleError);
}

TEST(JoindleElementaryAudio, FilesWithoutFramesAreRefused) {
  ScratchFolder folder;
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
      {"text.mp3", std::vector<uint8_t>(5000, 'a')},
      {"empty.mp3", {}},
      {"tag-only.mp3", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 2, 0, 0}},
  };
  for (const auto& [name, bytes] : files) {
    writeFile(folder.file(name), bytes);
    EXPECT_THROW(joindle::openElementaryAudio(folder.file(name)), JoindleError) << name;
  }
  EXPECT_THROW(joindle::openElementaryAudio(folder.file("missing.mp3")), JoindleError);
}

}  // namespace

// Header frames of variable-bitrate files ("Xing" or "Info" behind the side information, "VBRI" 32 bytes behind the
// header) are told from sound frames, whatever the version, channels and CRC.
TEST(JoindleElementaryAudio, VbrHeaderFramesAreToldFromSound) {
  const std::vector<uint8_t> xing = readFile(dataFile("audio/tone_vbr.mp3"));
  EXPECT_TRUE(avi::isVbrHeaderFrame(xing.data(), 731));
  EXPECT_FALSE(avi::isVbrHeaderFrame(xing.data() + 731, xing.size() - 731));
  const std::vector<uint8_t> cbr = readFile(dataFile("audio/tone.mp3"));
  EXPECT_FALSE(avi::isVbrHeaderFrame(cbr.data() + 321, 417));

  struct Case {
    const char* what;
    uint8_t header[4];
    size_t tagOffset;
    const char* tag;
    bool found;
  } cases[] = {
      {"MPEG-1 stereo, Info", {0xFF, 0xFB, 0x90, 0x44}, 36, "Info", true},
      {"MPEG-1 single channel", {0xFF, 0xFB, 0x90, 0xC4}, 21, "Xing", true},
      {"MPEG-1 stereo with CRC", {0xFF, 0xFA, 0x90, 0x44}, 38, "Xing", true},
      {"MPEG-2 single channel", {0xFF, 0xF3, 0x90, 0xC4}, 13, "Xing", true},
      {"VBRI", {0xFF, 0xFB, 0x90, 0x44}, 36, "VBRI", true},
      {"Xing at the wrong place", {0xFF, 0xFB, 0x90, 0x44}, 21, "Xing", false},
      {"layer II", {0xFF, 0xFD, 0x90, 0x44}, 36, "Xing", false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> frame(400, 0);
    std::copy_n(c.header, 4, frame.begin());
    std::copy_n(c.tag, 4, frame.begin() + static_cast<long>(c.tagOffset));
    EXPECT_EQ(avi::isVbrHeaderFrame(frame.data(), frame.size()), c.found) << c.what;
  }
}
