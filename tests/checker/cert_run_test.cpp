// Certification runs over the corpus files: the report's verdict lines, the E lines that matter, and the values
// the result record takes, as the corpus manifest predicts them (where a decision of the project differs from a
// prediction, the decision holds: the video stream's own header paces the frames, and chunks without an idx1
// entry of their ordinal are not compared). A scripted decoder shows the run's own bookkeeping: the codec version
// chosen by FourCC class, and the instance released.

#include "avi/movie_chunks.h"
#include "checker/certification_run.h"
#include "checker/nubra_decoder.h"
#include "checker/result_record.h"
#include "tests/checker/checker_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vettle;

using checkertest::corpus;

// What one run leaves behind, for tests to compare. The verdict lines are cut out of the report,
// and the record is filled from the summary, so a mismatch in one but not its source points at the
// step between them.
struct RunResult {
  // The return value of the check itself: the corpus test expects 1 where the row has the line
  // "Result: FAIL" and 0 otherwise, including rows whose findings still end in a pass.
  int failed = 0;
  std::string report;
  std::vector<std::string> verdictLines;  // everything but the pass headings, E lines and blank lines
  CheckSummary summary;
  VideoInformation info{};
};

// Runs the check on a corpus file named without its folder. The capture lives only inside this
// function, so the report is copied out of it before the return. The defaults give a run with
// profile HT, E lines on, fast mode off and the real decoder; a test passes its own factory to see
// or script the decoder calls.
RunResult run(const std::string& file, const std::string& profile = "HT", bool errors = true, bool fast = false,
              VideoDecoderFactory decoder = makeNubraDecoder) {
  CapturedOutput output;
  RunOptions options;
  options.path = corpus(file);
  options.profile = profile;
  options.errors = errors;
  options.fast = fast;
  options.out = output.stream();
  options.makeDecoder = std::move(decoder);
  RunResult result;
  result.failed = runCertificationCheck(options, result.summary);
  // Must come after the check, because the record is derived from the summary that the check
  // fills.
  fillVideoInformation(result.summary, result.info);
  // Taking the text flushes the stream first; until then the memory buffer need not hold the last
  // lines printed.
  result.report = output.text();
  std::istringstream lines(result.report);
  for (std::string line; std::getline(lines, line);) {
    // A search from the end that may only start at position 0 is a test for a prefix. The space in
    // "E " matters: it drops the error lines but keeps "Error opening AVI file ..." and "Error in
    // AVI structure!", which the corpus rows expect as verdict lines. Numbered findings begin with
    // a space and so stay too.
    if (line.empty() || line.rfind("E ", 0) == 0 || line.rfind("Processing ", 0) == 0) continue;
    result.verdictLines.push_back(line);
  }
  return result;
}

// Counts by prefix, adding each comparison as 0 or 1. Passing a whole line as the prefix also
// counts longer lines that begin with it, and a report without a match gives 0.
int countLines(const std::string& report, const std::string& prefix) {
  int count = 0;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) count += line.rfind(prefix, 0) == 0;
  return count;
}

// The decoder core reads stream headers once it accepts a VOL; corpus cases about headers need that road.
bool decoderReadsHeaders() {
  // Tries the road for real instead of asking for a version: it feeds the first chunk of a plain
  // video file to a fresh decoder and looks at the header status. A decoder that can't be made or
  // created, a file that doesn't open and a failed read give false as well, so the cases that
  // depend on headers are left out then.
  const auto decoder = makeNubraDecoder();
  if (!decoder || decoder->create(kCodecVersionMpeg4) != 0) return false;
  AviReader* reader = aviin_open(corpus("video_only.avi"), 0);
  if (!reader) return false;
  std::vector<uint8_t> chunk(100000);
  int32_t kind = 0, stream = 0;
  // Goes in as the room in the buffer and is used afterwards as the length of the chunk, so it has
  // to be set before the read.
  uint32_t size = static_cast<uint32_t>(chunk.size());
  const bool read = aviin_read_next_chunk(reader, &kind, &stream, chunk.data(), &size, nullptr) == 0;
  // Closed before the result is looked at, so that a failed read releases the reader too. The
  // chunk's bytes are in our own vector and remain usable.
  aviin_close(reader);
  // The order of the conditions matters: the buffer is parsed only after a good read, and the
  // header fields are asked for only after a good parse.
  return read && decoder->parseFrame(chunk.data(), size, 176) == 0 && decoder->headerFields().headerStatus == 0;
}

// One run of the certification and its expected result. The rows below are written by position, so
// a new field belongs at the end with a default; put in between, it would shift the values of the
// existing rows.
struct CorpusCase {
  const char* file;
  const char* profile;
  // Compared whole and in order, so the spaces at the start and end of a line count, as in " VBV
  // TEST FAILED ".
  std::vector<std::string> lines;
  uint32_t videoBitrate;
  // The code of the profile asked for, 0 for HH, 1 for PT, 2 for HT and 3 for HD, or -1 where the
  // run fails or the resolution and bitrate do not fit. A bitrate finding alone does not take the
  // code away: hh_burst.avi under PT has one and still reports 1.
  int32_t profileReported;
  // Whole seconds. It does not depend on the verdict: a failed run of a readable file can still
  // report its length.
  int32_t duration;
  // Set on rows whose expected lines rest on stream headers read by the decoder; they are passed
  // over when the decoder can't supply them.
  bool needsHeaders = false;
  // Fast mode changes the outcome for the same file: audio_lead_6s.avi passes in a full run, but
  // in fast mode its 120 frames are compared with a count of 0 and it fails, while the duration
  // stays 8.
  bool fast = false;
};

// The table is built on the first call and kept, since some expected lines contain the full corpus
// path, which is only put together at run time. Findings are numbered from 0, and the count goes
// on past the result line: audio_only.avi has 0 to 2 before "Result: FAIL" and 3 after it. A
// finding listed after the result does not change it, so hh_16fps.avi passes with one. A file may
// appear more than once, with another profile or mode; hh_burst.avi fails the buffer test under HH
// and passes it under PT.
const std::vector<CorpusCase>& corpusCases() {
  static const std::vector<CorpusCase> cases = {
      {"video_only.avi", "HT", {" VBV TEST PASSED", "Result: PASS"}, 169, 2, 2},
      {"video_only.avi",
       "HH",
       {" VBV TEST PASSED", "Result: PASS", " 0 Avg 169 kbits/s or 1s peak bitrate 169 kbits/s out of HH PROFILE"},
       169,
       0,
       2},
      {"audio_mp3_cbr.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 169, 3, 2},
      {"audio_mp3_vbr.avi", "HT", {" VBV TEST PASSED", "Result: PASS"}, 169, 2, 2},
      {"audio_mp2.avi", "HT", {" VBV TEST PASSED", "Result: PASS"}, 169, 2, 2},
      {"audio_ac3_384k.avi", "HT", {" VBV TEST PASSED", "Result: PASS"}, 169, 2, 1},
      {"audio_pcm.avi", "HT", {" VBV TEST PASSED", "Result: PASS"}, 169, 2, 1},
      {"audio_only.avi",
       "HT",
       {" 0 Incorrect 8cc: []", " 1 Incorrect dwLength for Video (is 77, should be 0)",
        " 2 No AUDIO/VIDEO tracks in bitstream", "Result: FAIL", " 3 Resolution & Bitrate DOES NOT FIT in HT PROFILE"},
       0,
       -1,
       0},
      {"audio_first.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 169, 3, 2},
      {"nine_audio.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 26, 3, 1},
      {"thirteen_audio.avi",
       "HD",
       {"Error opening AVI file >" + corpus("thirteen_audio.avi") + "< for reading.", "Result: FAIL"},
       0,
       -1,
       0},
      {"mp3_3frames_per_chunk.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 169, 3, 1},
      {"ac3_1000byte_chunks.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 169, 3, 1},
      {"ac3_spill_past_end.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 132, 3, 2},
      {"audio_lead_6s.avi", "HT", {" VBV TEST PASSED", "Result: PASS"}, 15, 2, 8},
      {"audio_lead_6s.avi",
       "HT",
       {" 0 Incorrect dwLength for Video (is 120, should be 0)",
        " 1 Incorrect dwTotalFrames for Video (is 120, should be 0)", "Result: FAIL"},
       0,
       -1,
       8,
       false,
       true},
      {"hh_lowrate.avi", "HH", {" VBV TEST PASSED", "Result: PASS"}, 121, 0, 4},
      {"hh_burst.avi",
       "HH",
       {" VBV TEST FAILED ", " max underflow was 133310.00 bits (or -50% buffer fullness)", " 0 VBV TEST FAILED",
        "Result: FAIL", " 1 Avg 1044 kbits/s or 1s peak bitrate 696 kbits/s out of HH PROFILE"},
       1044,
       -1,
       0},
      {"hh_burst.avi",
       "PT",
       {" VBV TEST PASSED", "Result: PASS", " 0 Avg 1044 kbits/s or 1s peak bitrate 696 kbits/s out of PT PROFILE"},
       1044,
       1,
       0},
      {"hh_16fps.avi",
       "HH",
       {" VBV TEST PASSED", "Result: PASS", " 0 Resolution & Bitrate DOES NOT FIT in HH PROFILE"},
       189,
       -1,
       1},
      {"hh_178wide.avi",
       "HH",
       {" VBV TEST PASSED", "Result: PASS", " 0 Resolution & Bitrate DOES NOT FIT in HH PROFILE"},
       177,
       -1,
       1},
      {"cif_30fps.avi",
       "PT",
       {" VBV TEST PASSED", "Result: PASS", " 0 Resolution & Bitrate DOES NOT FIT in PT PROFILE"},
       701,
       -1,
       0},
      {"qvga_ntsc.avi", "PT", {" VBV TEST PASSED", "Result: PASS"}, 105, 1, 1},
      {"d1_pal.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 620, 3, 0},
      {"fullhd.avi",
       "HD",
       {" VBV TEST PASSED", "Result: PASS", " 0 Resolution & Bitrate DOES NOT FIT in HD PROFILE"},
       2073,
       -1,
       0},
      {"db_chunks.avi", "HT", {" VBV TEST PASSED", " 0 UN COMPRESSED CHUNK TYPE Present", "Result: FAIL"}, 169, -1, 2},
      {"junk_in_movi.avi", "HT", {" VBV TEST PASSED", " 0 UN KNOWN CHUNK TYPE Present", "Result: FAIL"}, 169, -1, 2},
      {"avix_continuation.avi",
       "HT",
       {" VBV TEST PASSED", " 0 Incorrect dwTotalFrames for Video (is 15, should be 30)", "Result: FAIL"},
       169,
       -1,
       2},
      {"damaged_truncated.avi",
       "HT",
       {"Error in AVI structure!", " 0 Incorrect dwLength for Video (is 30, should be 16)",
        " 1 Incorrect dwTotalFrames for Video (is 30, should be 16)", " 2 CHUNK 'idx1' (AVI 1.0) not present.",
        "Result: FAIL"},
       0,
       -1,
       2},
      {"damaged_no_idx1.avi",
       "HT",
       {" VBV TEST PASSED", " 0 CHUNK 'idx1' (AVI 1.0) not present.", "Result: FAIL"},
       169,
       -1,
       2},
      {"damaged_idx1_size.avi",
       "HT",
       {" VBV TEST PASSED", " 0 Chunk size mismatch between movie list and idx1", "Result: FAIL"},
       169,
       -1,
       2},
      {"damaged_not_riff.avi",
       "HT",
       {"Error opening AVI file >" + corpus("damaged_not_riff.avi") + "< for reading.", "Result: FAIL"},
       0,
       -1,
       0},
      {"damaged_strf_size.avi",
       "HT",
       {"Error opening AVI file >" + corpus("damaged_strf_size.avi") + "< for reading.", "Result: FAIL"},
       0,
       -1,
       0},
      {"damaged_empty_movi.avi",
       "HT",
       {"Error opening AVI file >" + corpus("damaged_empty_movi.avi") + "< for reading.", "Result: FAIL"},
       0,
       -1,
       0},
      {"class0_xvid_xvid.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 169, 3, 1},
      {"class0_pem4_pm55.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 169, 3, 1},
      {"class0_lowercase.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 169, 3, 1},
      {"class1_pemu_pemu.avi", "HD", {" Track is not PM50 VBV Test Skipped ", "Result: PASS"}, 169, 3, 1},
      {"class3_mp4v_pm50.avi",
       "HT",
       {" Track is not PM50 VBV Test Skipped ", " 0 Incorrect 8cc: [MP4VPM50]", "Result: FAIL"},
       169,
       -1,
       1},
      {"class4_mp4v_pemu.avi",
       "HT",
       {" Track is not PM50 VBV Test Skipped ", " 0 Incorrect 8cc: [MP4VPEMU]", "Result: FAIL"},
       169,
       -1,
       1},
      {"class5_mp4v_pem3.avi",
       "HT",
       {" Track is not PM50 VBV Test Skipped ", " 0 VOL Error: Video Key Frames does not have VOL info",
        " 1 Incorrect 8cc: [MP4VPEM3]", "Result: FAIL"},
       223,
       -1,
       1},
      {"class6_pemu_mp4v.avi",
       "HT",
       {" Track is not PM50 VBV Test Skipped ", " 0 Incorrect 8cc: [PEMUMP4V]", "Result: FAIL"},
       169,
       -1,
       1},
      {"class6_mp4v_xvid.avi",
       "HT",
       {" Track is not PM50 VBV Test Skipped ", " 0 Incorrect 8cc: [MP4VXVID]", "Result: FAIL"},
       169,
       -1,
       1},
      {"bframe_unpacked.avi",
       "HT",
       {" VBV TEST PASSED", " 0 MPEG-4 B VOP: chunk packing incorrect.", "Result: FAIL"},
       200,
       -1,
       2,
       true},
      {"bframe_multi.avi",
       "HT",
       {" VBV TEST PASSED", " 0 Multiple B_VOPS Detected", " 1 MPEG-4 B VOP: chunk packing incorrect.", "Result: FAIL"},
       213,
       -1,
       2,
       true},
      {"packed_as_muxed.avi",
       "HT",
       {" VBV TEST PASSED", " 0 Unknown video chunk type found", "Result: FAIL"},
       196,
       -1,
       2,
       true},
      {"packed_pb.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 203, 3, 1, true},
      {"packed_pb_then_i.avi",
       "HT",
       {" VBV TEST PASSED", " 0 MPEG-4 B VOP: chunk packing incorrect [PB] ?? [NC].", "Result: FAIL"},
       210,
       -1,
       1,
       true},
      {"packed_pb_pb.avi",
       "HT",
       {" VBV TEST PASSED", " 0 MPEG-4 B VOP: chunk packing incorrect [PB] [PB].", "Result: FAIL"},
       210,
       -1,
       1,
       true},
      {"qpel.avi", "HT", {" VBV TEST PASSED", " 0 QPEL not Supported", "Result: FAIL"}, 209, -1, 2, true},
      {"mpeg_quant.avi",
       "HT",
       {" VBV TEST PASSED", " 0 MPEG Quantization not Supported", "Result: FAIL"},
       157,
       -1,
       2,
       true},
      {"data_partitioned.avi",
       "HT",
       {" VBV TEST PASSED", " 0 DATA PARTITIONING not Supported", "Result: FAIL"},
       169,
       -1,
       2,
       true},
      {"interlaced.avi", "HD", {" VBV TEST PASSED", "Result: PASS"}, 220, 3, 2, true},
      {"gmc.avi", "HT", {" VBV TEST PASSED", " 0 SPRITE  not Supported", "Result: FAIL"}, 213, -1, 2, true},
      {"obmc_synthetic.avi", "HT", {" VBV TEST PASSED", " 0 OBMC not Supported", "Result: FAIL"}, 169, -1, 2, true},
      {"rvlc_synthetic.avi",
       "HT",
       {" VBV TEST PASSED", " 0 DATA PARTITIONING not Supported", " 1 RVLC not Supported", "Result: FAIL"},
       169,
       -1,
       2,
       true},
      {"damaged_garbage_after_vol.avi",
       "HT",
       {" VBV TEST PASSED", " 0 Unknown video chunk type found", "Result: FAIL"},
       169,
       -1,
       2,
       true},
      {"codec311.avi", "HD", {" Track is not PM50 VBV Test Skipped ", "Result: PASS"}, 223, 3, 2},
      {"class2_pemu_pem4.avi", "HD", {" Track is not PM50 VBV Test Skipped ", "Result: PASS"}, 223, 3, 1},
  };
  return cases;
}

TEST(CertRun, CorpusVerdictsAndRecordsAsPredicted) {
  // Asked once before the loop, as the answer takes a decoder and a file read and holds for the
  // whole table.
  const bool headers = decoderReadsHeaders();
  int skipped = 0;
  for (const CorpusCase& c : corpusCases()) {
    if (c.needsHeaders && !headers) {
      ++skipped;
      continue;
    }
    // Names the file and options in failure messages, which tells apart the rows that share a
    // file.
    SCOPED_TRACE(std::string(c.file) + " -p " + c.profile + (c.fast ? " --fast" : ""));
    // E lines are switched on although the comparison ignores them: they stay in the report, which
    // is printed with a mismatch and shows the chunk that caused it.
    const RunResult r = run(c.file, c.profile, true, c.fast);
    // Compares the complete list, so an unexpected extra finding fails the row just as a missing
    // one does, and so does a changed number or order.
    EXPECT_EQ(r.verdictLines, c.lines) << r.report;
    // The expected return value is worked out from the row's own lines, so the table can't ask for
    // a printed verdict and a return value that disagree. For class3_mp4v_pm50.avi the line
    // "Result: FAIL" is found and 1 is expected; for hh_16fps.avi it is not, and 0 is expected.
    EXPECT_EQ(r.failed, c.lines.end() != std::find(c.lines.begin(), c.lines.end(), "Result: FAIL") ? 1 : 0);
    EXPECT_EQ(r.info.videoBitrate, c.videoBitrate);
    EXPECT_EQ(r.info.profile, c.profileReported);
    EXPECT_EQ(r.info.duration, c.duration);
  }
  // Skipped rows do not fail the test, so their number is printed to keep a reduced run from
  // looking like a full one.
  if (skipped > 0) std::printf("%d corpus cases wait for the decoder's header road\n", skipped);
}

// Checks two things for each row: that one line is present word for word, and how many lines begin
// with the row's prefix. The count catches a message that is repeated for too many chunks or stops
// too early.
TEST(CertRun, ErrorLinesAsPredicted) {
  struct Case {
    const char* file;
    const char* line;  // the first instance, whole
    int count;         // lines that begin with the prefix (decoder result lines aside)
    const char* prefix;
  };
  // The width of the prefix decides what is counted. In ac3_1000byte_chunks.avi the prefix "E (c="
  // takes in 16 lines, the one for chunk 59 among them, while the longer prefix of the second row
  // singles that one out. The line about the first audio chunk comes once per audio stream: 3
  // times for the file with three tracks and 9 times for the one with nine.
  const Case cases[] = {
      {"audio_mp3_cbr.avi", "E (c=1, t=0): First video chunk encountered before first audio chunk for stream 0.", 1,
       "E (c=1, t=0): First video"},
      {"multi_audio_named.avi", "E (c=1, t=0): First video chunk encountered before first audio chunk for stream 0.", 3,
       "E (c=1, t=0): First video"},
      {"nine_audio.avi", "E (c=1, t=0): First video chunk encountered before first audio chunk for stream 0.", 9,
       "E (c=1, t=0): First video"},
      {"ac3_1000byte_chunks.avi", "E (c=4, t=1): Chunk has less than 1 audio frame (offset = 1072, total = 1000 bytes)",
       16, "E (c="},
      // The last chunk holds the end of a frame and no byte of the next.
      {"ac3_1000byte_chunks.avi", "E (c=59, t=1): Couldn't find MP3 sync marker in chunk", 1, "E (c=59, t=1)"},
      // A frame ends 2 bytes past the end of the chunk after the one it starts in: nothing is left to search there,
      // and no later chunk is taken for a part of it.
      {"ac3_spill_past_end.avi", "E (c=4, t=1): Couldn't find MP3 sync marker in chunk", 2, "E (c="},
      {"audio_lead_6s.avi",
       "E (c=209,vc=0 tf=120 t=1): Audio for track 0 leading video by 5.016000 seconds (limit 5.00)", 43, "E (c="},
      {"damaged_idx1_size.avi", "E (c=5, t=0): IDX1/INDEX Frame Size mismatch 1305 1298", 1, "E (c="},
      {"damaged_truncated.avi", "E (c=56, t=1): Error reading next chunk, avi_error = 1.", 1, "E (c="},
      {"class5_mp4v_pem3.avi", "E (c=1, t=0): Video Key Frames 1 VOLS 0 Size 4178", 1, "E (c=1, t=0): Video Key"},
  };
  // Lines that come from the stream headers the decoder reads.
  const Case headerCases[] = {
      {"qpel.avi", "E (c=1, t=0): MPEG-4 feature QPEL present.", 30, "E (c="},
      {"gmc.avi", "E (c=1, t=0): MPEG-4 feature GMC present.", 30, "E (c="},
      {"obmc_synthetic.avi", "E (c=1, t=0): MPEG-4 feature OBMC present.", 30, "E (c="},
      {"data_partitioned.avi", "E (c=1, t=0): MPEG-4 feature DPART present.", 30, "E (c="},
      {"rvlc_synthetic.avi", "E (c=1, t=0): MPEG-4 feature RVLC present.", 60, "E (c="},
      {"bframe_unpacked.avi", "E (c=3, t=0): MPEG-4 B VOP: chunk packing incorrect.", 14, "E (c="},
      {"bframe_multi.avi", "E (c=4, t=0): MPEG-4 multiple B_VOPS present.", 28, "E (c="},
      {"packed_as_muxed.avi", "E (c=2, t=0): unknown video chunk found", 3, "E (c=2, t=0)"},
      {"packed_pb_then_i.avi", "E (c=15, t=0): MPEG-4 B VOP: chunk packing incorrect, [PB] [??] [NC].", 1, "E (c="},
      {"packed_pb_pb.avi", "E (c=3, t=0): MPEG-4 B VOP: chunk packing incorrect, [PB] [PB].", 1, "E (c="},
      {"damaged_garbage_after_vol.avi", "E (c=2, t=0): nubra(DEC_OPT_FRAME) returned 2.", 1, "E (c=2, t=0): unknown"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The header rows join only when the decoder reads headers; without that their expected lines
  // could not appear and the rows would fail for the wrong reason.
  if (decoderReadsHeaders()) all.insert(all.end(), std::begin(headerCases), std::end(headerCases));
  for (const Case& c : all) {
    SCOPED_TRACE(c.file);
    // Runs under HT whatever profile the corpus table uses for the file, so a verdict here may
    // differ from the one expected there; only E lines are looked at.
    const RunResult r = run(c.file, "HT");
    // The added line break pins the end of the match, so a line that goes on with more text does
    // not satisfy it. A miss ends the whole test here, and the rows after it are not run.
    ASSERT_NE(r.report.find(std::string(c.line) + "\n"), std::string::npos) << r.report;
    int count = 0;
    std::istringstream lines(r.report);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(c.prefix, 0) != 0) continue;
      // Lines with the decoder's result are left out of the count but can still be the expected
      // line: damaged_garbage_after_vol.avi must contain "returned 2." and is then counted by its
      // "unknown" line. This exception is why the loop does not use countLines.
      if (line.find("returned") != std::string::npos) continue;
      ++count;
    }
    EXPECT_EQ(count, c.count) << r.report;
  }
  // Without --error no E line is printed.
  EXPECT_EQ(countLines(run("ac3_1000byte_chunks.avi", "HT", false).report, "E "), 0);
}

// Checks how tracks are entered in the record: codes, chunk ids, name lengths, the limit on the
// number of tracks, and what is left empty when no index is used.
TEST(CertRun, RecordTracksAsPredicted) {
  const RunResult named = run("multi_audio_named.avi", "HD");
  // Fatal on purpose: the loop below reads three entries, which mean nothing if fewer were filled.
  ASSERT_EQ(named.info.audioTrackCount, 3);
  const int32_t codes[] = {1, 2, 0};
  const char* ids[] = {"01wb", "02wb", "03wb"};
  // The last length is the limit of the name field and not the length of the file's name; the text
  // check on that track below shows where the name was cut.
  const int32_t lengths[] = {8, 24, 32};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(named.info.audioTracks[i].formatCode, codes[i]);
    EXPECT_STREQ(named.info.audioTracks[i].chunkId, ids[i]);
    EXPECT_EQ(named.info.audioTracks[i].nameLength, lengths[i]);
  }
  EXPECT_EQ(std::string(named.info.audioTracks[0].name, 7), "English");
  // The name fills its 32 bytes completely, which leaves no room for a terminator, so it is
  // compared by length and not as a C string.
  EXPECT_EQ(std::string(named.info.audioTracks[2].name, 32), "Director's commentary with the c");

  const RunResult nine = run("nine_audio.avi", "HD");
  // The file has nine audio streams, but the record has room for eight; the count is held to that
  // room, so a caller that loops up to it stays inside the array.
  EXPECT_EQ(nine.info.audioTrackCount, 8);
  // Chunk ids carry the stream number, which here is one more than the index in the array: entry 7
  // is stream 8, and the ninth track is dropped from the end.
  EXPECT_STREQ(nine.info.audioTracks[7].chunkId, "08wb");

  const RunResult first = run("audio_first.avi", "HD");
  // With the audio stream first, the video is stream 1 and its chunks are "01dc". A record that
  // took the video for stream 0 would fail here.
  EXPECT_STREQ(first.info.fourCC, "01dc");
  EXPECT_STREQ(first.info.audioTracks[0].chunkId, "00wb");
  EXPECT_STREQ(first.info.eightCC, "PEMUPM50");
  // Rate over scale gives the frames per second, here 15 / 1.
  EXPECT_EQ(first.info.rate, 15u);
  EXPECT_EQ(first.info.scale, 1u);

  // Without idx1 (and with --fast) no audio chunk id is found.
  EXPECT_STREQ(run("damaged_no_idx1.avi").info.audioTracks[0].chunkId, "");
  EXPECT_STREQ(run("audio_mp3_cbr.avi", "HT", false, true).info.audioTracks[0].chunkId, "");
  // The code is reported in the file's own letter case, although the check accepts the lower case
  // form as it does the upper case one.
  EXPECT_STREQ(run("class0_lowercase.avi").info.eightCC, "pemupm50");
}

// Runs three files through a decoder that notes how it is used. The run owns the decoder and
// destroys it, so the notes are kept in variables of the test and not in the decoder.
TEST(CertRun, DecoderFollowsTheFourCcClassAndIsReleased) {
  for (const auto& [file, version] :
       {std::pair{"codec311.avi", kCodecVersion311}, std::pair{"class5_mp4v_pem3.avi", kCodecVersionMpeg4},
        std::pair{"video_only.avi", kCodecVersionMpeg4}}) {
    SCOPED_TRACE(file);
    // Counters start anew for each file, so the expected value of one release holds per run and is
    // not a sum.
    int released = 0;
    int createdWith = 0;
    int calls = 0;
    // Forwards parsing and header fields to a scripted decoder with an empty script and adds only
    // the counting. The three pointers have no initial value and must be set before the object is
    // handed over, since even the destructor writes through one.
    struct Spy final : VideoDecoder {
      checkertest::ScriptedDecoder inner{{}, nullptr};
      int* createdWith;
      int* calls;
      int* released;
      ~Spy() override { ++*released; }
      // The comma expression stores the version and then returns 0, which the caller takes as
      // success; the stored value is not the result.
      int create(int v) override { return *createdWith = v, 0; }
      int parseFrame(const uint8_t* d, uint32_t s, uint32_t w) override { return ++*calls, inner.parseFrame(d, s, w); }
      HeaderFields headerFields() const override { return inner.headerFields(); }
    };
    // The factory captures the counters by reference. That holds because run() makes, uses and
    // releases the decoder before it returns, while the counters are still in scope.
    run(file, "HT", false, false, [&] {
      auto spy = std::make_unique<Spy>();
      spy->createdWith = &createdWith;
      spy->calls = &calls;
      spy->released = &released;
      return spy;
    });
    EXPECT_EQ(createdWith, version);
    // Shows that the run really worked with this decoder; otherwise the other two checks would say
    // little about decoding.
    EXPECT_GT(calls, 0);
    // Exactly one: 0 would mean the decoder was not released, and 2 that a second one had been
    // made for the same run.
    EXPECT_EQ(released, 1);
  }
}

// The name gives the point: what the decoder reports early in the run must still be known when the
// final findings are listed. The file is one that passes with HT in the corpus table, so both
// findings must come from the script.
TEST(CertRun, HeaderFindingsOfTheBeginningPassReachTheFinalTests) {
  // A scripted decoder that reports MPEG quantisation and QPEL for every chunk of a plain file.
  HeaderFields fields = checkertest::vop(1);
  fields.quantType = 1;
  fields.quarterSample = 1;
  const RunResult r = run("video_only.avi", "HT", true, false, [&] {
    return std::make_unique<checkertest::ScriptedDecoder>(std::vector<checkertest::ScriptedFrame>{{0, fields}});
  });
  // The findings appear in the order of the final tests, quantization before QPEL, whatever order
  // the fields were set in.
  EXPECT_EQ(r.verdictLines, (std::vector<std::string>{" VBV TEST PASSED", " 0 MPEG Quantization not Supported",
                                                      " 1 QPEL not Supported", "Result: FAIL"}));
  // The prefix names chunk 1, so the same message for later chunks is not counted; the check is
  // that chunk 1 is reported once and not again by another pass.
  EXPECT_EQ(countLines(r.report, "E (c=1, t=0): MPEG-4 feature QPEL present."), 1);
  EXPECT_EQ(r.info.profile, -1);
}

// A frame rate that a damaged header sets to an extreme (2^32 - 1 frames a second, or one frame in 2^32 - 1
// seconds) gives a bitrate or a duration beyond their fields: they stay at the field's limit.
TEST(CertRun, ExtremeFrameRatesKeepTheFiguresInTheirFields) {
  std::ifstream in(corpus("video_only.avi"), std::ios::binary);
  // The extra parentheses around the first argument are needed: without them the line would
  // declare a function instead of a vector.
  const std::vector<char> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string tag = "strh";
  // Finds the first stream header in the file. The offset taken from it skips 8 bytes of tag and
  // size and then five fields of 4 bytes each to reach the scale.
  const auto header = std::search(original.begin(), original.end(), tag.begin(), tag.end());
  // Stops the test if the tag is missing, since the offset would then lie past the end of the
  // file's bytes.
  ASSERT_NE(header, original.end());
  // The stream header's data: type, handler, flags, priority and language, initial frames, then scale and rate.
  const std::ptrdiff_t scaleAt = (header - original.begin()) + 8 + 20;
  struct Case {
    uint32_t scale, rate;
    uint32_t bitrate;
    int32_t duration;
  };
  // With scale 1 and the highest rate, the clip lasts almost no time: the bitrate is held at its
  // maximum and the duration is 0. With the two swapped, one frame alone lasts 4294967295 seconds,
  // more than the 2147483647 a signed 32-bit duration can hold, and the bitrate falls to 0.
  const Case cases[] = {{1, 0xFFFFFFFFu, std::numeric_limits<uint32_t>::max(), 0},
                        {0xFFFFFFFFu, 1, 0, std::numeric_limits<int32_t>::max()}};
  for (const Case& c : cases) {
    // Starts from the untouched bytes each time, so that nothing of the previous case remains in
    // the file.
    std::vector<char> bytes = original;
    // Copied byte by byte because the position in the vector need not be aligned for a 32-bit
    // value. The bytes keep the machine's order, which has to be little-endian to match AVI.
    std::memcpy(&bytes[size_t(scaleAt)], &c.scale, 4);
    std::memcpy(&bytes[size_t(scaleAt) + 4], &c.rate, 4);
    const std::string path = ::testing::TempDir() + "extreme_rate_" + std::to_string(c.rate) + ".avi";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before the check opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    CapturedOutput output;
    // The options are filled here and not through run(), which looks for files in the corpus
    // folder only.
    RunOptions options;
    options.path = path;
    options.out = output.stream();
    options.makeDecoder = makeNubraDecoder;
    CheckSummary summary;
    runCertificationCheck(options, summary);
    VideoInformation info{};
    fillVideoInformation(summary, info);
    // Deleted before the comparisons, so a failed one leaves no file behind.
    std::remove(path.c_str());
    // Confirms that the patch hit the intended field; at a wrong offset the two limits below would
    // be tested with ordinary values.
    EXPECT_EQ(summary.rate, c.rate);
    EXPECT_EQ(summary.averageBitrate, c.bitrate) << c.rate;
    EXPECT_EQ(info.duration, c.duration) << c.rate;
  }
}

}  // namespace
