// The frame driver: drop chunks, the header-only road, display order with and without packed B-VOPs, held VOPs,
// and a stream without VOL finding its time resolution.
#include "decoder/recon/frame_driver.h"
#include "tests/decoder/support/counting_allocator.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/fixture_clips.h"
#include "tests/decoder/support/stream_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace nubra {
namespace {

using test::BitWriter;
using test::DecoderSession;
using test::VolSpec;
using test::VopSpec;

// Follows which VOP was decoded into which picture, and which picture each decode call delivered (the last one its
// output wrote into the caller's buffer), as "I0", "P3", "B1" (type and time increment).
struct DisplayRecorder {
  std::map<const uint8_t*, std::string> content;
  std::vector<std::string> decoded;
  std::vector<std::string> delivered;
  std::string shownInCall;  // empty: the call under way has output nothing yet

  static void onEvent(void* context, const FrameEvent& event) {
    auto* self = static_cast<DisplayRecorder*>(context);
    const std::string label =
        std::string(1, "IPBS"[event.codingType & 3]) + std::to_string(event.seconds * 100 + event.timeIncrement);
    if (event.kind == FrameEvent::VopDecoded) {
      self->content[event.luma] = label;
      self->decoded.push_back(label);
    } else if (event.kind == FrameEvent::PictureShown) {
      auto it = self->content.find(event.luma);
      self->shownInCall = it == self->content.end() ? "-" : it->second;
    }
  }
  void attach(DecoderSession& session) {
    session.instance().trace = onEvent;
    session.instance().traceContext = this;
  }
  int call(DecoderSession& session, const std::vector<uint8_t>& chunk, int render, uint8_t* output) {
    shownInCall.clear();
    const int result = session.call(DEC_OPT_FRAME_STATS, chunk, render, output);
    if (!shownInCall.empty()) delivered.push_back(shownInCall);
    return result;
  }
};

std::string join(const std::vector<std::string>& items, size_t count) {
  std::string text;
  for (size_t i = 0; i < items.size() && i < count; ++i) text += (i ? " " : "") + items[i];
  return text;
}

std::string joinLast(const std::vector<std::string>& items, size_t count) {
  const size_t from = items.size() > count ? items.size() - count : 0;
  return join(std::vector<std::string>(items.begin() + long(from), items.end()), count);
}

// Decodes every chunk of a clip with rendering on and, like a player at the end of the stream, one drop chunk when
// the decoder still holds a picture back; returns the recorder.
DisplayRecorder playClip(const std::string& clip, int mode) {
  const auto source = test::loadClip(clip);
  DecoderSession session(500, mode);
  DisplayRecorder recorder;
  recorder.attach(session);
  uint8_t output[16];
  for (const auto& chunk : source.chunks) EXPECT_EQ(recorder.call(session, chunk, 1, output), 0);
  if (recon::holdsPictureBack(session.instance())) {
    EXPECT_EQ(recorder.call(session, {0x7F}, 1, output), 0);
  }
  return recorder;
}

// Unpacked I P B B P: pictures are decoded in stream order. Once B-VOPs appear, references are shown after the
// B-VOPs before them in display order; the first P-VOP, shown before any B-VOP was seen, comes once more in its
// place. The last P-VOP is held back to the end, where the drop chunk delivers it.
TEST(NubraFrameDriver, DisplayOrderUnpacked) {
  const DisplayRecorder r = playClip("ipb_cif", 0);
  EXPECT_EQ(join(r.decoded, 8), "I0 P3 B1 B2 P6 B4 B5 P9");
  EXPECT_EQ(join(r.delivered, 11), "I0 P3 B1 B2 P3 B4 B5 P6 B7 B8 P9");
  EXPECT_EQ(joinLast(r.delivered, 5), "B100 B101 P102 B103 P104");
  EXPECT_EQ(r.decoded.size(), 30u);
  EXPECT_EQ(r.delivered.size(), 31u);
}

// Packed P+B chunks, mode 0: both VOPs of a chunk are decoded in one call, the B-VOP is delivered and the P-VOP
// waits for the placeholder chunk that follows; an I-VOP is written at once (and covered by its chunk's B-VOP).
// The placeholder of the last P-VOP ends the stream, so nothing is held back.
TEST(NubraFrameDriver, DisplayOrderPackedMode0) {
  const DisplayRecorder r = playClip("xvid_qpel_b_cif", 0);
  EXPECT_EQ(join(r.decoded, 7), "I0 P3 B1 B2 P6 B4 B5");
  EXPECT_EQ(join(r.delivered, 13), "I0 B1 B2 P3 B4 B5 P6 B7 B8 P9 B10 B11 I12");
  EXPECT_EQ(joinLast(r.delivered, 3), "B100 B101 P102");
  EXPECT_EQ(r.delivered.size(), 28u);
}

// Packed P+B chunks, mode 1: one VOP per call; the B-VOP of a chunk is held and decoded at the next call, and a
// P-VOP first shows the reference before it. The last P-VOP comes with the drop chunk at the end.
TEST(NubraFrameDriver, DisplayOrderPackedMode1) {
  const DisplayRecorder r = playClip("xvid_qpel_b_cif", 1);
  EXPECT_EQ(join(r.decoded, 7), "I0 P3 B1 B2 P6 B4 B5");
  EXPECT_EQ(join(r.delivered, 8), "I0 I0 B1 B2 P3 B4 B5 P6");
  EXPECT_EQ(joinLast(r.delivered, 4), "I24 B100 B101 P102");
}

// A caller with an I420 picture of its clip's size.
struct Player {
  DecoderSession session;
  std::vector<uint8_t> picture;
  Player(const tools::VideoSource& source, int mode)
      : session(500, mode), picture(size_t(source.width) * source.height * 3 / 2, 0xC5) {
    DecOutputFormat format{40, source.width, source.height, 1, 12, decFourcc("I420")};
    EXPECT_EQ(nubra(session.handle(), DEC_OPT_OUTPUT_FORMAT, &format, nullptr), 0);
  }
  int decode(const std::vector<uint8_t>& chunk, int render) {
    return session.call(DEC_OPT_FRAME_STATS, chunk, render, picture.data());
  }
};

// The chunk up to its second VOP start code: a packed P-VOP without the B-VOP behind it.
std::vector<uint8_t> firstVopOnly(const std::vector<uint8_t>& chunk) {
  int found = 0;
  for (size_t k = 0; k + 4 <= chunk.size(); ++k) {
    if (chunk[k] == 0 && chunk[k + 1] == 0 && chunk[k + 2] == 1 && chunk[k + 3] == 0xB6 && ++found == 2) {
      return {chunk.begin(), chunk.begin() + long(k)};
    }
  }
  return chunk;
}

// Every road that outputs a picture not decoded in the same call writes it when this call renders, whatever the
// calls before did: a drop chunk, a not-coded VOP, a packed P-VOP output at the end of its chunk, and the early
// output of mode 1. The calls before render nothing, and the picture then equals the one a caller that rendered
// every call receives.
TEST(NubraFrameDriver, OutputFollowsTheRenderFlagOfTheCall) {
  struct Case {
    const char* name;
    const char* clip;
    int mode;
    size_t quietChunks;    // chunks 0 .. quietChunks - 1 are decoded without rendering
    int chunk;             // then this chunk with rendering (-1: a drop chunk; -2: chunk 3 cut after its P-VOP)
    size_t expectedAfter;  // the picture a rendering caller holds after this chunk
  };
  const Case cases[] = {
      {"drop chunk", "ip_cif", 0, 2, -1, 1},
      {"not-coded VOP", "xvid_qpel_b_cif", 0, 5, 5, 5},
      {"packed P-VOP at the end of its chunk", "xvid_qpel_b_cif", 0, 3, -2, 5},
      {"early output of mode 1", "xvid_qpel_b_cif", 1, 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = test::loadClip(c.clip);
    std::vector<uint8_t> expected;
    {
      Player rendering(source, c.mode);
      for (size_t i = 0; i <= c.expectedAfter; ++i) ASSERT_EQ(rendering.decode(source.chunks[i], 1), 0);
      expected = rendering.picture;
    }
    Player quiet(source, c.mode);
    const std::vector<uint8_t> untouched = quiet.picture;
    for (size_t i = 0; i < c.quietChunks; ++i) ASSERT_EQ(quiet.decode(source.chunks[i], 0), 0);
    EXPECT_TRUE(quiet.picture == untouched);
    const std::vector<uint8_t> chunk = c.chunk == -1   ? std::vector<uint8_t>{0x7F}
                                       : c.chunk == -2 ? firstVopOnly(source.chunks[3])
                                                       : source.chunks[size_t(c.chunk)];
    if (c.chunk == -2) {
      ASSERT_LT(chunk.size(), source.chunks[3].size());
    }
    ASSERT_EQ(quiet.decode(chunk, 1), 0);
    EXPECT_TRUE(quiet.picture == expected);
  }
}

TEST(NubraFrameDriver, DropChunkRepeatsThePicture) {
  DecoderSession session;
  DisplayRecorder recorder;
  recorder.attach(session);
  uint8_t output[16];
  ASSERT_EQ(recorder.call(session, test::volAndVop(VolSpec{}, VopSpec{}), 1, output), 0);
  const int counter = session.core().pictureCounter;
  EXPECT_EQ(recorder.call(session, {0x7F}, 1, output), 0);
  EXPECT_EQ(recorder.call(session, {0x7F, 0xFF}, 1, output), 0);
  EXPECT_EQ(join(recorder.delivered, 5), "I0 I0 I0");
  EXPECT_EQ(session.core().pictureCounter, counter);
}

// DEC_OPT_FRAME parses the headers and the first VOP header only: nothing is decoded or shown, and the caller's
// picture stays as it was.
TEST(NubraFrameDriver, HeaderOnlyCallLeavesTheOutputAlone) {
  DecoderSession session;
  DisplayRecorder recorder;
  recorder.attach(session);
  VopSpec p;
  p.codingType = 1;
  std::vector<uint8_t> canary(176 * 144 * 3 / 2, 0xC5);
  const auto chunk = test::volAndVop(VolSpec{}, p);
  DecFrameParams frame{canary.data(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
  EXPECT_EQ(nubra(session.handle(), DEC_OPT_FRAME, &frame, nullptr), 0);
  EXPECT_EQ(session.fields().headerStatus, 0);
  EXPECT_EQ(session.fields().vopCodingType, 1);
  EXPECT_EQ(frame.length, chunk.size());
  EXPECT_TRUE(recorder.decoded.empty());
  EXPECT_TRUE(recorder.delivered.empty());
  for (uint8_t b : canary) ASSERT_EQ(b, 0xC5);
  EXPECT_EQ(session.core().pictureCounter, 0);
}

// A stream whose VOL was lost: with the default time resolution the first VOP does not fit its chunk, so the
// chunk is read again with the guesses 2^15, 2^14, ... until one fits; from then on the resolution is settled
// and later chunks are not read twice.
TEST(NubraFrameDriver, StrippedVolGoesThroughTheGuesses) {
  const auto source = test::loadClip("intra_qcif");
  struct Counter {
    int restarts = 0, decoded = 0;
    static void onEvent(void* context, const FrameEvent& event) {
      auto* self = static_cast<Counter*>(context);
      if (event.kind == FrameEvent::ChunkRestart) ++self->restarts;
      if (event.kind == FrameEvent::VopDecoded) ++self->decoded;
    }
  } counter;
  DecoderSession session;
  DecOutputFormat format{40, 176, 144, 1, 12, decFourcc("USER")};
  ASSERT_EQ(nubra(session.handle(), DEC_OPT_OUTPUT_FORMAT, &format, nullptr), 0);
  session.instance().trace = Counter::onEvent;
  session.instance().traceContext = &counter;
  int restartsAfterFirst = -1;
  for (size_t i = 0; i < source.chunks.size(); ++i) {
    std::vector<uint8_t> chunk = source.chunks[i];
    for (size_t k = 0; k + 4 <= chunk.size(); ++k) {
      if (chunk[k] == 0 && chunk[k + 1] == 0 && chunk[k + 2] == 1 && chunk[k + 3] == 0xB6) {
        chunk.erase(chunk.begin(), chunk.begin() + long(k));
        break;
      }
    }
    EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, chunk), 0) << i;
    if (i == 0) restartsAfterFirst = counter.restarts;
  }
  EXPECT_GT(restartsAfterFirst, 0);
  EXPECT_EQ(counter.restarts, restartsAfterFirst);
  EXPECT_NE(session.core().vol.timeIncrementResolution, 15);
  EXPECT_EQ(session.fields().headerStatus, 2);
}

// Mode 1 on a packed chunk: the B-VOP is held for the next call; RESET frees what was held, and nothing is left
// after RELEASE.
TEST(NubraFrameDriver, HeldVopsAreFreed) {
  const auto source = test::loadClip("xvid_qpel_b_cif");
  DecoderSession session(500, 1);
  DisplayRecorder recorder;
  recorder.attach(session);
  uint8_t output[16];
  for (size_t i = 0; i < 4; ++i) ASSERT_EQ(session.call(DEC_OPT_FRAME_STATS, source.chunks[i], 1, output), 0);
  const DecoderCore& c = session.core();
  ASSERT_EQ(c.holdPending, 1);
  ASSERT_NE(c.hold[0].buffer, nullptr);
  const uint32_t heldLength = c.hold[0].length;
  EXPECT_LT(heldLength, source.chunks[3].size());
  EXPECT_EQ(c.hold[0].buffer[3], 0xB6);
  const long live = test::CountingAllocator::live();
  EXPECT_EQ(nubra(session.handle(), DEC_OPT_RESET, nullptr, nullptr), 0);
  EXPECT_EQ(c.hold[0].buffer, nullptr);
  EXPECT_EQ(test::CountingAllocator::live(), live - 1);
  EXPECT_EQ(c.afterReset, 1);
  // Decoding goes on after the reset.
  ASSERT_EQ(session.call(DEC_OPT_FRAME_STATS, source.chunks[4], 1, output), 0);
}

TEST(NubraFrameDriver, SkipFlagPassesOverShortHeaderPicturesUntilIntra) {
  DecoderSession session;
  DisplayRecorder recorder;
  recorder.attach(session);
  uint8_t output[16];
  auto picture = [](int type, int reference) {
    test::ShortHeaderSpec spec;
    spec.pictureCodingType = type;
    spec.temporalReference = reference;
    BitWriter w;
    test::writeShortHeader(w, spec);
    return w.data();
  };
  DecFrameParams skip{output, nullptr, 1, 1, 0, 1};
  const auto first = picture(0, 0);
  skip.bitstream = first.data();
  ASSERT_EQ(nubra(session.handle(), DEC_OPT_FRAME_STATS, &skip, nullptr), 0);
  EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, picture(1, 1), 1, output), 0);
  EXPECT_TRUE(recorder.decoded.empty());
  EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, picture(0, 2), 1, output), 0);
  EXPECT_EQ(recorder.decoded.size(), 1u);
  EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, picture(1, 3), 1, output), 0);
  EXPECT_EQ(recorder.decoded.size(), 2u);
}

// A VOP whose reference was never decoded (refused, or none yet in the stream) is refused as that reference was,
// and delivers nothing: the caller's picture stays as it was. The latest reference VOP is what P-, S- and B-VOPs
// predict from, the one before it B-VOPs too; a decoded I-VOP starts afresh.
TEST(NubraFrameDriver, VopsWithoutTheirReferencesAreRefused) {
  struct Step {
    int codingType;
    int fcodeForward;  // 0 makes the VOP header one the decoder refuses
    int expected;
    const char* delivered;  // the picture the call delivers, "" for none
  };
  struct Case {
    const char* name;
    bool interlacedDataPartitioned;  // a VOL whose I-, P- and S-VOPs the decoder refuses
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"references refused by the VOL's tools",
       true,
       {{0, 1, DEC_BAD_FORMAT, ""},
        {1, 1, DEC_BAD_FORMAT, ""},
        {2, 1, DEC_BAD_FORMAT, ""},
        {2, 1, DEC_BAD_FORMAT, ""},
        {1, 1, DEC_BAD_FORMAT, ""},
        {2, 1, DEC_BAD_FORMAT, ""}}},
      {"no reference yet",
       false,
       {{1, 1, DEC_BAD_FORMAT, ""}, {2, 1, DEC_BAD_FORMAT, ""}, {0, 1, DEC_OK, "I2"}, {1, 1, DEC_OK, "P3"}}},
      {"a B-VOP after a single reference",
       false,
       {{0, 1, DEC_OK, "I0"}, {2, 1, DEC_BAD_FORMAT, ""}, {1, 1, DEC_OK, "P2"}}},
      {"a reference refused by its header",
       false,
       {{0, 1, DEC_OK, "I0"},
        {1, 0, DEC_BAD_FORMAT, ""},
        {2, 1, DEC_BAD_FORMAT, ""},
        {1, 1, DEC_BAD_FORMAT, ""},
        {0, 1, DEC_OK, "I4"},
        {1, 1, DEC_OK, "P5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolSpec vol;
    vol.interlaced = c.interlacedDataPartitioned ? 1 : 0;
    vol.dataPartitioned = c.interlacedDataPartitioned ? 1 : 0;
    vol.resyncMarkerDisable = c.interlacedDataPartitioned ? 0 : 1;
    DecoderSession session;
    DecOutputFormat format{40, vol.width, vol.height, 1, 12, decFourcc("I420")};
    ASSERT_EQ(nubra(session.handle(), DEC_OPT_OUTPUT_FORMAT, &format, nullptr), 0);
    DisplayRecorder recorder;
    recorder.attach(session);
    std::vector<uint8_t> picture(size_t(vol.width) * vol.height * 3 / 2, 0xC5);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(i);
      VopSpec vop;
      vop.codingType = step.codingType;
      vop.timeIncrement = int(i);
      vop.fcodeForward = step.fcodeForward;
      vop.interlaced = vol.interlaced != 0;
      BitWriter w;
      test::writeVop(w, vop);
      const std::vector<uint8_t> chunk = i == 0 ? test::volAndVop(vol, vop) : w.data();
      const std::vector<uint8_t> before = picture;
      recorder.shownInCall.clear();
      EXPECT_EQ(recorder.call(session, chunk, 1, picture.data()), step.expected);
      EXPECT_EQ(recorder.shownInCall, step.delivered);
      if (*step.delivered == '\0') {
        EXPECT_TRUE(picture == before) << "the caller's picture was written";
      }
    }
  }
}

// Packed chunks whose VOPs are refused for want of references (here the I-VOP at the start was never decoded):
// nothing is delivered for them and nothing refused stays held for later calls. From the I-VOP of chunk 12 on,
// every call delivers what it delivers in the stream decoded from its start, but for the B-VOPs packed with that
// I-VOP and behind it, which predict from the refused P-VOP before it: the I-VOP is shown in their place.
TEST(NubraFrameDriver, RefusedPackedVopsLeaveNothingBehind) {
  const auto source = test::loadClip("xvid_qpel_b_cif");
  constexpr size_t kIntraChunk = 12, kFirstWholeChunk = 15;  // I12 with B10; B11; the placeholder of I12
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const DisplayRecorder whole = playClip("xvid_qpel_b_cif", mode);
    DecoderSession session(500, mode);
    DisplayRecorder recorder;
    recorder.attach(session);
    uint8_t output[16];
    ASSERT_EQ(session.frame(source.chunks[0]), 0);  // the stream headers only: the first I-VOP is not decoded
    for (size_t i = 1; i < source.chunks.size(); ++i) {
      const int result = recorder.call(session, source.chunks[i], 1, output);
      if (i >= kFirstWholeChunk) {
        EXPECT_EQ(result, 0) << i;
      }
      if (i == kIntraChunk - 1) {
        EXPECT_EQ(result, DEC_BAD_FORMAT);  // the placeholder of P9, which was refused
        EXPECT_TRUE(recorder.delivered.empty()) << join(recorder.delivered, 3);
      }
    }
    if (recon::holdsPictureBack(session.instance())) {
      EXPECT_EQ(recorder.call(session, {0x7F}, 1, output), 0);
    }
    const auto intra = std::find(whole.delivered.begin(), whole.delivered.end(), "I12");
    ASSERT_NE(intra, whole.delivered.end());
    std::vector<std::string> expected{"I12"};
    expected.insert(expected.end(), intra, whole.delivered.end());
    EXPECT_EQ(join(recorder.delivered, 100), join(expected, 100));
  }
}

// A second VOL with another size re-creates the picture buffers, so decoding never runs beyond them.
TEST(NubraFrameDriver, NewVolSizeRecreatesBuffers) {
  DecoderSession session;
  VolSpec small;
  small.width = 64;
  small.height = 48;
  VolSpec large;
  large.width = 720;
  large.height = 576;
  ASSERT_EQ(session.call(DEC_OPT_FRAME_STATS, test::volAndVop(small, VopSpec{})), 0);
  EXPECT_EQ(session.instance().bufferWidth, 64);
  ASSERT_EQ(session.call(DEC_OPT_FRAME_STATS, test::volAndVop(large, VopSpec{})), 0);
  EXPECT_EQ(session.instance().bufferWidth, 720);
  EXPECT_EQ(session.core().mbCount, 45 * 36);
  VolSpec tooLarge;
  tooLarge.width = 4000;
  EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, test::volAndVop(tooLarge, VopSpec{})), DEC_BAD_FORMAT);
}

}  // namespace
}  // namespace nubra
