// Certification runs over rewritten corpus files: cases no encoder or muxer writes (a stripped VOL, merged
// chunks, "db" and unknown chunks together, patched picture sizes and frame rates, oversize chunks, bitmap
// subtitles with chosen times).

#include "checker/certification_run.h"
#include "checker/nubra_decoder.h"
#include "checker/result_record.h"
#include "tests/checker/captured_output.h"
#include "tests/checker/checker_test_support.h"
#include "tests/common/avi_rewriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include <unistd.h>

namespace {

using namespace vettle;
using avitest::AviRewrite;
using avitest::Bytes;

using checkertest::corpus;

// The report is the complete output; verdictLines is the part of it that is left after the
// findings and progress lines are taken out, in the same order.
struct RewriteOutcome {
  std::vector<std::string> verdictLines;
  std::string report;
  VideoInformation info{};
};

// Writes the rewritten file to a temporary path, runs the check on it and returns the output with
// the filled information record. An unwritable file is a non-fatal failure, as gtest's ASSERT
// macros cannot be used in a function that returns a value.
RewriteOutcome check(const AviRewrite& file, const std::string& profile = "HT") {
  // Suites run in parallel processes: the name is the process's own.
  static int serial = 0;
  const std::string path =
      ::testing::TempDir() + "rewritten-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".avi";
  EXPECT_TRUE(avitest::writeFile(path, file.build()));
  CapturedOutput output;
  RunOptions options;
  options.path = path;
  options.profile = profile;
  options.errors = true;
  options.out = output.stream();
  options.makeDecoder = makeNubraDecoder;
  CheckSummary summary;
  runCertificationCheck(options, summary);
  // Removed before a test compares anything, so a failed expectation leaves no file behind.
  std::remove(path.c_str());
  RewriteOutcome outcome;
  fillVideoInformation(summary, outcome.info);
  outcome.report = output.text();
  std::istringstream lines(outcome.report);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 can match only at the start of the line, so it serves as a prefix
    // test.
    if (line.empty() || line.rfind("E ", 0) == 0 || line.rfind("Processing ", 0) == 0) continue;
    outcome.verdictLines.push_back(line);
  }
  return outcome;
}

using Lines = std::vector<std::string>;

// Index of the n-th chunk (0-based) whose idx1 entry is a key frame.
size_t keyChunk(const AviRewrite& file, int n) {
  for (size_t i = 0; i < file.layout.chunks.size(); ++i) {
    // The && lets n count down only on key frames: for n = 1 the first key frame lowers it to 0
    // and the second is returned.
    if (file.layout.chunks[i].indexFlags & 0x10 && n-- == 0) return i;
  }
  // The test goes on with chunk 0 after this failure is recorded.
  ADD_FAILURE() << "no such key chunk";
  return 0;
}

// The strf of the first stream with a new picture size.
void patchPictureSize(AviRewrite& file, uint32_t width, uint32_t height) {
  // In the bitmap header the width is at byte 4 and the height at byte 8, both little-endian: 1280
  // is written as 00 05 00 00. The format must have at least 12 bytes; this is not checked here.
  // The picture data itself is left as it was.
  Bytes& format = file.layout.streams[0].format;
  for (int i = 0; i < 4; ++i) {
    format[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(width >> (8 * i));
    format[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(height >> (8 * i));
  }
}

TEST(CertRun, KeyFrameWithoutVolIsReportedOnce) {
  AviRewrite file = avitest::readAviForRewrite(corpus("video_only.avi"));
  const size_t second = keyChunk(file, 1);
  file.stripVol(second);
  const RewriteOutcome r = check(file);
  EXPECT_EQ(r.verdictLines,
            (Lines{" VBV TEST PASSED", " 0 VOL Error: Video Key Frames does not have VOL info", "Result: FAIL"}))
      << r.report;
  // The c in a finding already counts the chunk at hand, so it is one more than the index. The
  // size is that of the chunk after the VOL was taken out.
  const std::string line = "E (c=" + std::to_string(second + 1) + ", t=0): Video Key Frames 2 VOLS 1 Size " +
                           std::to_string(file.layout.chunks[second].data.size()) + "\n";
  EXPECT_NE(r.report.find(line), std::string::npos) << r.report;
}

TEST(CertRun, UncompressedAndUnknownChunksTogether) {
  AviRewrite file = avitest::readAviForRewrite(corpus("video_only.avi"));
  // Two "db" chunks must still give a single verdict line. The unknown chunk is reported first
  // although it stands last in the file, and the stream's code stays "00dc".
  file.layout.chunks[3].id = "00db";
  file.layout.chunks[7].id = "00db";
  file.layout.chunks.push_back({"zz00", Bytes(10, 1), 0});
  const RewriteOutcome r = check(file);
  EXPECT_EQ(r.verdictLines, (Lines{" VBV TEST PASSED", " 0 UN KNOWN CHUNK TYPE Present",
                                   " 1 UN COMPRESSED CHUNK TYPE Present", "Result: FAIL"}))
      << r.report;
  EXPECT_STREQ(r.info.fourCC, "00dc");
}

TEST(CertRun, FiveVopsInOneChunk) {
  AviRewrite file = avitest::readAviForRewrite(corpus("video_only.avi"));
  // Five chunks become one, so 30 chunks turn into 26 while the headers still say 30; hence the
  // two length lines besides the unknown chunk type.
  file.mergeChunks(1, 5);
  const RewriteOutcome r = check(file);
  EXPECT_EQ(r.verdictLines, (Lines{" VBV TEST PASSED", " 0 Unknown video chunk type found",
                                   " 1 Incorrect dwLength for Video (is 30, should be 26)",
                                   " 2 Incorrect dwTotalFrames for Video (is 30, should be 26)", "Result: FAIL"}))
      << r.report;
  EXPECT_NE(r.report.find("E (c=2, t=0): unknown video chunk found\n"), std::string::npos);
}

TEST(CertRun, PatchedPictureSizesAndRatesFitAsTheProfilesSay) {
  {
    AviRewrite file = avitest::readAviForRewrite(corpus("video_only.avi"));
    patchPictureSize(file, 1280, 720);
    // 30000 / 1001 is about 29.97 fps, so 30 frames last 1.001 s, which is cut to the 1 expected
    // below.
    file.layout.streams[0].header.rate = 30000;
    file.layout.streams[0].header.scale = 1001;
    const RewriteOutcome r = check(file, "HD");
    EXPECT_EQ(r.verdictLines, (Lines{" VBV TEST PASSED", "Result: PASS"})) << r.report;
    EXPECT_EQ(r.info.profile, 3);
    EXPECT_EQ(r.info.width, 1280);
    EXPECT_EQ(r.info.duration, 1);  // 30 frames at 29.97 fps
  }
  {
    // A width that a 16-bit compare would take for 176.
    AviRewrite file = avitest::readAviForRewrite(corpus("video_only.avi"));
    // 65712 is 0x100B0, whose low 16 bits are 176.
    patchPictureSize(file, 65536 + 176, 144);
    const RewriteOutcome r = check(file, "HH");
    // The profile line is printed after the result line, which makes it the last one.
    EXPECT_EQ(r.verdictLines.back(), " 0 Resolution & Bitrate DOES NOT FIT in HH PROFILE") << r.report;
    EXPECT_EQ(r.info.profile, -1);
  }
  {
    AviRewrite file = avitest::readAviForRewrite(corpus("cif_30fps.avi"));
    // Only the rate changes; the scale stays as the file has it.
    file.layout.streams[0].header.rate = 25;
    const RewriteOutcome r = check(file, "PT");
    EXPECT_EQ(r.verdictLines, (Lines{" VBV TEST PASSED", "Result: PASS"})) << r.report;
    EXPECT_EQ(r.info.profile, 1);
  }
}

TEST(CertRun, VideoWithoutAFrameRateIsCheckedWithoutDividingByIt) {
  // A zero rate and a zero scale are tried separately, as either one alone leaves no usable frame
  // rate.
  for (const auto& [rate, scale] : {std::pair<uint32_t, uint32_t>{0, 1}, {15, 0}}) {
    SCOPED_TRACE(rate);
    AviRewrite file = avitest::readAviForRewrite(corpus("audio_mp3_cbr.avi"));
    file.layout.streams[0].header.rate = rate;
    file.layout.streams[0].header.scale = scale;
    const RewriteOutcome r = check(file);
    const std::string rateLine =
        " 0 Incorrect frame rate for Video (rate " + std::to_string(rate) + ", scale " + std::to_string(scale) + ")";
    // The numbering of the findings runs on past the result line, so the profile line gets 1.
    EXPECT_EQ(r.verdictLines, (Lines{rateLine, "Result: FAIL", " 1 Resolution & Bitrate DOES NOT FIT in HT PROFILE"}))
        << r.report;
    // Bitrate and duration fall back to 0 and no profile fits, but the audio track is still
    // identified: the run does not stop at the bad rate.
    EXPECT_EQ(r.info.videoBitrate, 0u);
    EXPECT_EQ(r.info.duration, 0);
    EXPECT_EQ(r.info.profile, -1);
    EXPECT_STREQ(r.info.audioTracks[0].chunkId, "01wb");
  }
}

TEST(CertRun, OversizeChunks) {
  {
    AviRewrite file = avitest::readAviForRewrite(corpus("audio_mp3_cbr.avi"));
    file.layout.chunks[1].data = Bytes(250000, 0);  // an MPEG audio chunk beyond the frame buffer
    ASSERT_EQ(file.layout.chunks[1].id, "01wb");
    const RewriteOutcome r = check(file);
    EXPECT_NE(r.report.find("Audio chunk too large to process.\n"), std::string::npos) << r.report;
  }
  {
    AviRewrite file = avitest::readAviForRewrite(corpus("video_only.avi"));
    file.layout.chunks[4].data.resize(2000001, 0);  // beyond the chunk buffer of a pass
    const RewriteOutcome r = check(file);
    // The chunk at index 4 could not be read and is not counted, so c is 4 here, not 5 as for a
    // finding inside a chunk.
    EXPECT_NE(r.report.find("E (c=4, t=0): Error reading next chunk, avi_error = 1.\n"), std::string::npos) << r.report;
    EXPECT_EQ(r.verdictLines[0], "Error in AVI structure!");
    EXPECT_EQ(r.verdictLines.back(), "Result: FAIL");
  }
}

TEST(CertRun, BitmapSubtitleChunksWithChosenTimes) {
  AviRewrite file = avitest::readAviForRewrite(corpus("video_only.avi"));
  file.layout.streams.push_back(avitest::bitmapSubtitleStream());
  // The time text starts the packet, without a terminator, and zeros fill the rest. The size must
  // be at least the 27 characters of the text.
  auto packet = [](const char* time, size_t size) {
    Bytes bytes(size, 0);
    std::memcpy(bytes.data(), time, std::strlen(time));
    return bytes;
  };
  auto& chunks = file.layout.chunks;
  // One second is frame 15: after 13 frames too few are left before it; after 20 the subtitle came late.
  chunks.insert(chunks.begin() + 20, {"01sb", packet("[00:00:01.000-00:00:01.500]", 53221), 0});
  chunks.insert(chunks.begin() + 13, {"01sb", packet("[00:00:01.000-00:00:01.500]", 100), 0});
  const RewriteOutcome r = check(file);
  EXPECT_NE(r.report.find("E Less than 3 video frames before subtitle (track 0 vid 13 subtitle 15)\n"),
            std::string::npos)
      << r.report;
  EXPECT_NE(r.report.find("E video frames before subtitle start timecode (track 0 vid 20 timecode# 15)\n"),
            std::string::npos);
  EXPECT_NE(r.report.find("E SUB TITLE Chunk size 53221 > MAX_LIMIT 53220 track 0\n"), std::string::npos);
  EXPECT_EQ(r.verdictLines, (Lines{" VBV TEST PASSED", "Result: PASS"}));  // subtitle findings fail nothing
  EXPECT_EQ(r.info.subtitleTrackCount, 1);
  // The subtitle stream was added behind the single video stream, so its chunks carry number 01.
  EXPECT_STREQ(r.info.subtitleTracks[0].chunkId, "01sb");
}

}  // namespace
