// The VBV model, the bitrate window and the profile fit.

#include "checker/bitrate_window.h"
#include "checker/profile_fit.h"
#include "checker/vbv.h"
#include "tests/checker/checker_test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace vettle;

// A chunk of `size` bytes whose VOP start code sits at `headerBytes` (0: no headers before the VOP).
std::vector<uint8_t> chunkWithHeaders(uint32_t size, uint32_t headerBytes) {
  // The filler 0x55 cannot form a start code prefix, so the codes written below are the only ones
  // in the chunk. The size must be at least headerBytes + 4.
  std::vector<uint8_t> bytes(size, 0x55);
  // A header start code takes four bytes, so with fewer than four bytes of room the VOP code
  // stands alone.
  if (headerBytes >= 4) bytes[0] = 0, bytes[1] = 0, bytes[2] = 1, bytes[3] = 0x20;
  bytes[headerBytes] = 0, bytes[headerBytes + 1] = 0, bytes[headerBytes + 2] = 1, bytes[headerBytes + 3] = 0xB6;
  return bytes;
}

Report quietReport(CapturedOutput& output) { return Report{output.stream(), false}; }

TEST(Vbv, ChunkLosesItsBitsFromTheVopOn) {
  CapturedOutput output;
  VbvModel vbv;
  FrameClock clock;
  vbvInit(vbv, "HH", quietReport(output));
  frameClockInit(clock, 1, 15);
  const auto chunk = chunkWithHeaders(100, 20);
  vbvAddVideoChunk(vbv, chunk.data(), 100, clock);
  // Only the 80 bytes from the VOP on are taken out, 640 bits; the 20 header bytes before it are
  // free.
  EXPECT_EQ(vbv.occupancy, 196608 - 640);  // no time elapsed before the first chunk
  EXPECT_DOUBLE_EQ(vbv.minimum, 196608 - 640);
  // The rate is split for a clock of 60000 ticks a second: 712400 bits a second give 11 whole bits
  // a tick and a remainder of 52400.
  EXPECT_EQ(vbv.quotient, 712400u / 60000u);
  EXPECT_EQ(vbv.remainder, 712400u % 60000u);
  EXPECT_EQ(clock.now, 4000u);  // one frame at 15 fps
}

TEST(Vbv, OccupancyIsClampedAtTheBufferSize) {
  CapturedOutput output;
  VbvModel vbv;
  FrameClock clock;
  vbvInit(vbv, "PT", quietReport(output));
  frameClockInit(clock, 1, 25);
  const auto chunk = chunkWithHeaders(40, 8);
  // Each chunk takes out 32 bytes, 256 bits, and the next frame time brings in at least as much.
  // The level is therefore at the ceiling after the last chunk too, not 256 bits below it.
  for (int i = 0; i < 100; ++i) vbvAddVideoChunk(vbv, chunk.data(), 40, clock);
  EXPECT_EQ(vbv.occupancy, 1048576);
  EXPECT_DOUBLE_EQ(vbv.occupancyExact, 1048576);
  EXPECT_EQ(vbv.accumulator, 0u);
}

TEST(Vbv, ArrivalsOverAThousandFramesMatchTheExactRationalSum) {
  // One frame lasts 2002 ticks at 30000/1001, 2502.5 at 24000/1001 and 2400 at 25 fps. The middle
  // rate shows whether half ticks survive from frame to frame.
  for (const auto& [rate, scale] : {std::pair<uint32_t, uint32_t>{30000, 1001}, {24000, 1001}, {25, 1}}) {
    SCOPED_TRACE(rate);
    CapturedOutput output;
    VbvModel vbv;
    FrameClock clock;
    vbvInit(vbv, "HD", quietReport(output));
    vbv.bufferSize = UINT32_MAX;  // no clamping: every arrived bit stays
    frameClockInit(clock, scale, rate);
    const auto chunk = chunkWithHeaders(64, 4);
    const int frames = 1000;
    for (int i = 0; i < frames; ++i) vbvAddVideoChunk(vbv, chunk.data(), 64, clock);
    // Ticks until the last chunk: (frames - 1) frame times, cut to whole ticks; bits: the profile rate over them.
    const uint64_t ticks = uint64_t{frames - 1} * scale * 60000 / rate;
    // For 30000/1001 this is 1999998 ticks and 996759003 bits. Cutting each chunk's 997756.76 bits
    // to a whole number instead of carrying the fraction would end 759 bits short. The products
    // need 64 bits.
    const uint64_t arrived = uint64_t{29902800} * ticks / 60000;
    const int64_t removed = int64_t{frames} * 60 * 8;
    // The clock has already moved on to the next frame when the loop ends, so the time of the last
    // chunk is in previous, 999 frame times after the start.
    EXPECT_EQ(clock.previous, ticks);
    EXPECT_EQ(vbv.occupancy, 4718592 - removed + static_cast<int64_t>(arrived));
    EXPECT_DOUBLE_EQ(vbv.occupancyExact, static_cast<double>(vbv.occupancy));
  }
}

TEST(Vbv, VerdictLines) {
  {
    // No chunk has headers before its VOP: the minimum stays 0 and the test fails without underflow.
    CapturedOutput output;
    VbvModel vbv;
    FrameClock clock;
    vbvInit(vbv, "HT", quietReport(output));
    frameClockInit(clock, 1, 25);
    const auto chunk = chunkWithHeaders(1000, 0);
    for (int i = 0; i < 10; ++i) vbvAddVideoChunk(vbv, chunk.data(), 1000, clock);
    runVbvTest(vbv, quietReport(output));
    EXPECT_TRUE(vbv.failed);
    EXPECT_EQ(output.text(), " VBV TEST FAILED \n max underflow was  0.00 bits (or 0% buffer fullness)\n");
  }
  {
    CapturedOutput output;
    VbvModel vbv;
    FrameClock clock;
    vbvInit(vbv, "HH", quietReport(output));
    frameClockInit(clock, 1, 15);
    // From the VOP on there are 39990 bytes, 319920 bits, more than the 196608 the model starts
    // with. The first chunk alone brings the level to -123312, hence the minus sign looked for in
    // the percentage.
    const auto big = chunkWithHeaders(40000, 10);
    for (int i = 0; i < 3; ++i) vbvAddVideoChunk(vbv, big.data(), 40000, clock);
    runVbvTest(vbv, quietReport(output));
    EXPECT_TRUE(vbv.failed);
    EXPECT_NE(output.text().find("(or -"), std::string::npos) << output.text();
  }
  {
    CapturedOutput output;
    VbvModel vbv;
    vbvInit(vbv, "hd", quietReport(output));  // profile names compare exactly
    EXPECT_EQ(output.text(), " Out of profile vbv verifier check not supported\n");
    EXPECT_EQ(vbv.rate, 0u);
    EXPECT_EQ(vbv.occupancy, 0);
    runVbvTest(vbv, quietReport(output));
    EXPECT_NE(output.text().find("0% buffer fullness"), std::string::npos);  // no division by the missing buffer
  }
  {
    CapturedOutput output;
    VbvModel vbv;
    FrameClock clock;
    vbvInit(vbv, "HT", quietReport(output));
    frameClockInit(clock, 1, 25);
    // The chunks are as large as those of the first block. The 20 bytes before the VOP make the
    // difference, because a minimum is then recorded and the verdict can be a pass.
    const auto chunk = chunkWithHeaders(1000, 20);
    for (int i = 0; i < 10; ++i) vbvAddVideoChunk(vbv, chunk.data(), 1000, clock);
    runVbvTest(vbv, quietReport(output));
    EXPECT_EQ(output.text(), "\n VBV TEST PASSED\n");
  }
}

// The window as a plain array shifted by one at every chunk.
struct NaiveWindow {
  std::vector<uint32_t> sizes = std::vector<uint32_t>(kWindowSize, 0);
  float peak = 0;
  void add(uint32_t size, float fps) {
    // The newest size goes in front and the oldest drops off the end, so an index is the age in
    // chunks and the length stays kWindowSize.
    sizes.insert(sizes.begin(), size);
    sizes.pop_back();
    uint64_t sum = 0;
    for (int i = 0; i < kWindowSize; ++i) {
      // The span is the frame rate rounded up and at least one chunk: 29.97 covers ages 0 to 29,
      // 0.5 covers age 0 only. A rate above kWindowSize is cut to the array.
      if (static_cast<float>(i) < fps) sum += sizes[static_cast<size_t>(i)];
    }
    // The sum is multiplied as a double and rounded to float only when stored. Peaks here can pass
    // 2^24, where float no longer holds every integer, so the exact comparison in the test depends
    // on the same rounding.
    if (static_cast<double>(sum) * 8 > peak) peak = static_cast<float>(static_cast<double>(sum) * 8);
  }
};

TEST(BitrateWindow, PeakMatchesTheShiftedArrayOnRandomSizes) {
  // The fixed seed repeats the same sizes on every run. The generator is shared by all the rates,
  // so each rate goes on with new numbers.
  std::mt19937 random(1234);
  for (float fps : {15.0f, 29.97003f, 0.5f, 1.0f, 2500.0f}) {
    SCOPED_TRACE(fps);
    BitrateWindow window;
    bitrateWindowInit(window, fps);
    NaiveWindow naive;
    std::uniform_int_distribution<uint32_t> size(0, 200000);
    for (int i = 0; i < 5000; ++i) {
      // Bursts now and then, so the peak moves through the run.
      const uint32_t s = i % 700 < 40 ? size(random) : size(random) / 50;
      bitrateWindowAdd(window, s, i + 1, 0);
      naive.add(s, fps);
      // This stops at the first difference; later chunks would mostly repeat the same failure.
      ASSERT_EQ(window.peak, naive.peak) << "chunk " << i;
    }
  }
}

TEST(BitrateWindow, PeakRemembersWhereItWasReached) {
  BitrateWindow window;
  bitrateWindowInit(window, 2);
  bitrateWindowAdd(window, 10, 1, 0.5);
  bitrateWindowAdd(window, 20, 2, 1.0);
  // The window now holds 20 + 5 bytes, 200 bits, below the 240 bits of 10 + 20. Peak, frame and
  // time must all stay at chunk 2.
  bitrateWindowAdd(window, 5, 3, 1.5);
  EXPECT_EQ(window.span, 2);
  EXPECT_FLOAT_EQ(window.peak, 240);
  EXPECT_EQ(window.peakFrame, 2);
  EXPECT_DOUBLE_EQ(window.peakTime, 1.0);
}

TEST(ProfileFit, LimitsAreInclusiveAndOnlyTheRequestedProfileIsTested) {
  struct Case {
    const char* name;
    uint32_t width, height;
    int32_t requested;
    uint32_t fps, average;
    float peak;
    int result;
  };
  // The requested numbers 0 to 3 stand for HH, PT, HT and HD. A picture size or frame rate over
  // the limit gives kFitNone, a bitrate alone over it kFitSizeOnly. Size and rate count together:
  // 352x288 at 25 and 352x240 at 30 are both 2534400 pixels a second and both pass, while 352x288
  // at 30 does not.
  const Case cases[] = {
      {"HH at every limit", 176, 144, 0, 15, 128, 712400, kFitFull},
      {"HH one pixel wider", 177, 144, 0, 15, 128, 712400, kFitNone},
      {"HH at 16 fps", 176, 144, 0, 16, 10, 1000, kFitNone},
      {"HH above the peak", 176, 144, 0, 15, 128, 712401, kFitSizeOnly},
      {"HH above the average", 176, 144, 0, 15, 129, 1000, kFitSizeOnly},
      {"PT 352x288 at 30", 352, 288, 1, 30, 100, 1000, kFitNone},
      {"PT 352x288 at 25", 352, 288, 1, 25, 100, 1000, kFitFull},
      {"PT 352x240 at 30", 352, 240, 1, 30, 768, 3650399, kFitFull},
      {"HT 720x576 at 25", 720, 576, 2, 25, 4000, 8388608, kFitFull},
      {"HT average 4001", 720, 480, 2, 29, 4001, 1000, kFitSizeOnly},
      {"HT 720x576 at 30", 720, 576, 2, 30, 100, 1000, kFitNone},
      {"HD 1280x720 at 29", 1280, 720, 3, 29, 8000, 29902800, kFitFull},
      {"HD 1920x1080", 1920, 1080, 3, 25, 100, 1000, kFitNone},
      {"HD width beyond 16 bits", 65535, 720, 3, 25, 100, 1000, kFitNone},
      {"HH a small picture fits HD", 176, 144, 3, 15, 100, 1000, kFitFull},
      {"unknown profile", 176, 144, -1, 15, 100, 1000, kFitNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 77 is no profile number, so it shows whether the function wrote its output. It must stay
    // untouched on kFitNone and be set on kFitSizeOnly as well as on a full fit.
    int32_t profile = 77;
    EXPECT_EQ(fitProfile(c.width, c.height, c.requested, c.fps, c.average, c.peak, &profile), c.result);
    EXPECT_EQ(profile, c.result == kFitNone ? 77 : c.requested);
  }
}

TEST(ProfileFit, LinesAndTheProfileReported) {
  struct Case {
    const char* profile;
    uint32_t width, height, rate, scale;
    float peak;
    uint32_t average;
    const char* line;
    int32_t reported;
  };
  // The peak is printed in units of 1024 bits, 712704 / 1024 = 696, while the average is passed in
  // as kbits already. A bitrate over the limit still reports the profile, and only a misfit gives
  // -1. A rate or scale of 0 has no usable frame rate and must end as a misfit.
  const Case cases[] = {
      {"HD", 1280, 720, 30000, 1001, 1000, 100, "", 3},
      {"HH", 176, 144, 15, 1, 712704, 1044, " 1 Avg 1044 kbits/s or 1s peak bitrate 696 kbits/s out of HH PROFILE\n",
       0},
      {"HD", 1920, 1080, 25, 1, 1000, 100, " 1 Resolution & Bitrate DOES NOT FIT in HD PROFILE\n", -1},
      {"XX", 176, 144, 15, 1, 1000, 100, " 1 Resolution & Bitrate DOES NOT FIT in XX PROFILE\n", -1},
      {"HT", 176, 144, 0, 1, 1000, 100, " 1 Resolution & Bitrate DOES NOT FIT in HT PROFILE\n", -1},
      {"HT", 176, 144, 15, 0, 1000, 100, " 1 Resolution & Bitrate DOES NOT FIT in HT PROFILE\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CapturedOutput output;
    CheckState state;
    state.report.out = output.stream();
    state.requestedProfile = c.profile;
    state.video.width = c.width;
    state.video.height = c.height;
    state.video.rate = c.rate;
    state.video.scale = c.scale;
    state.window.peak = c.peak;
    EXPECT_EQ(fitAndReport(state, c.average, 1), c.reported);
    EXPECT_EQ(output.text(), c.line);
  }
}

}  // namespace
