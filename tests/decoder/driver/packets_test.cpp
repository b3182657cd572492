// Video packets: a damaged, truncated or out-of-range packet costs only itself (the packets after it decode as in
// the sound stream), in plain and data-partitioned VOPs; packets up to the arrays' 2560 macroblocks and packets
// that start at the last macroblock decode; interlaced data-partitioned VOPs are refused; and the pictures of
// B-VOP streams are shown in display order.
#include "decoder/recon/frame_driver.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/fixture_clips.h"
#include "tests/decoder/support/stream_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nubra {
namespace {

// The luma of every decoded picture, by decode order.
struct LumaCapture {
  const DecoderCore* core = nullptr;
  std::vector<std::vector<uint8_t>> pictures;
  static void onEvent(void* context, const FrameEvent& event) {
    auto* self = static_cast<LumaCapture*>(context);
    if (event.kind != FrameEvent::VopDecoded) return;
    const DecoderCore& c = *self->core;
    std::vector<uint8_t> luma;
    for (int y = 0; y < c.height; ++y)
      luma.insert(luma.end(), event.luma + y * c.lumaStride, event.luma + y * c.lumaStride + c.width);
    self->pictures.push_back(std::move(luma));
  }
};

std::vector<std::vector<uint8_t>> decodeAll(const std::vector<std::vector<uint8_t>>& chunks, int* width) {
  test::DecoderSession session;
  LumaCapture capture;
  capture.core = &session.core();
  session.instance().trace = LumaCapture::onEvent;
  session.instance().traceContext = &capture;
  uint8_t output[16];
  for (const auto& chunk : chunks) EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, chunk, 1, output), 0);
  *width = session.core().width;
  return capture.pictures;
}

// Byte offsets of the resync markers of a chunk after its VOP header: byte-aligned runs of 16 or more zero bits
// ended by a one bit, that are not start codes.
std::vector<size_t> resyncMarkers(const std::vector<uint8_t>& chunk) {
  std::vector<size_t> at;
  size_t vop = 0;
  while (vop + 4 < chunk.size() &&
         !(chunk[vop] == 0 && chunk[vop + 1] == 0 && chunk[vop + 2] == 1 && chunk[vop + 3] == 0xB6)) {
    ++vop;
  }
  for (size_t i = vop + 8; i + 3 < chunk.size(); ++i) {
    if (chunk[i] == 0 && chunk[i + 1] == 0 && chunk[i + 2] > 1) at.push_back(i);
  }
  return at;
}

enum class Damage { Garble, Truncate, MacroblockNumberOutside };

// Damages the first packet (or the first packet header) of chunk `index` and checks that the decoder goes on:
// every call succeeds, the bottom macroblock row of that picture equals the sound decode, and the pictures
// after it are decoded too.
void checkDamage(const char* clip, size_t index, Damage damage) {
  SCOPED_TRACE(std::string(clip) + " damage " + std::to_string(int(damage)));
  auto chunks = test::loadClip(clip).chunks;
  ASSERT_LT(index, chunks.size());
  int width = 0;
  const auto sound = decodeAll(chunks, &width);
  std::vector<uint8_t>& chunk = chunks[index];
  const auto markers = resyncMarkers(chunk);
  ASSERT_GE(markers.size(), 3u);
  switch (damage) {
    case Damage::Garble:
      for (size_t i = markers[0] - 10; i < markers[0] - 2; ++i) chunk[i] ^= 0x5A;
      break;
    case Damage::Truncate:
      chunk.resize(markers[markers.size() / 2] + 3);
      break;
    case Damage::MacroblockNumberOutside: {
      // The marker's one bit ends the third byte or later; the macroblock number (9 bits for CIF's 396
      // macroblocks) follows it. All ones names macroblock 511, beyond the picture.
      size_t byte = markers[0] + 2;
      int bit = 7;
      while (!((chunk[byte] >> bit) & 1)) {
        if (--bit < 0) bit = 7, ++byte;
      }
      for (int n = 0; n < 9; ++n) {
        if (--bit < 0) bit = 7, ++byte;
        chunk[byte] |= uint8_t(1 << bit);
      }
      break;
    }
  }
  const auto damaged = decodeAll(chunks, &width);
  ASSERT_EQ(damaged.size(), sound.size());
  const std::vector<uint8_t>& a = sound[index];
  const std::vector<uint8_t>& b = damaged[index];
  ASSERT_EQ(a.size(), b.size());
  if (damage != Damage::Truncate) {
    const size_t lastRow = (a.size() / size_t(width) / 16 - 1) * 16 * size_t(width);
    EXPECT_TRUE(std::equal(a.begin() + std::ptrdiff_t(lastRow), a.end(), b.begin() + std::ptrdiff_t(lastRow)))
        << "the packets after the damaged one decode as in the sound stream";
  }
}

TEST(NubraPackets, DamagedTruncatedAndOutOfRangePacketsCostOnlyThemselves) {
  for (Damage d : {Damage::Garble, Damage::Truncate, Damage::MacroblockNumberOutside}) checkDamage("resync_cif", 4, d);
}

TEST(NubraPartitioned, DamagedTruncatedAndOutOfRangePacketsCostOnlyThemselves) {
  for (Damage d : {Damage::Garble, Damage::Truncate, Damage::MacroblockNumberOutside}) {
    checkDamage("datapart_cif", 0, d);  // an I-VOP
    checkDamage("datapart_cif", 4, d);  // a P-VOP
  }
}

TEST(NubraPartitioned, InterlacedDataPartitionedVopsAreRefused) {
  test::VolSpec vol;
  vol.interlaced = 1;
  vol.resyncMarkerDisable = 0;
  vol.dataPartitioned = 1;
  test::VopSpec vop;
  vop.interlaced = true;
  vop.payload = std::vector<uint8_t>(32, 0x55);
  uint8_t output[16];
  {
    test::DecoderSession session;
    EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, test::volAndVop(vol, vop), 1, output), DEC_BAD_FORMAT);
  }
  vol.interlaced = 0;
  vop.interlaced = false;
  test::DecoderSession progressive;
  EXPECT_EQ(progressive.call(DEC_OPT_FRAME_STATS, test::volAndVop(vol, vop), 1, output), 0);
}

// Data-partitioned P-VOPs of a 1280x720 picture (3600 macroblocks, 12-bit macroblock numbers) whose every
// macroblock is skipped, cut into video packets; each packet is given by its first macroblock number and its
// macroblock count. The packet arrays take 2560 macroblocks: a packet of 2561 is lost, the packet after it is not.
struct PacketPlan {
  const char* what;
  std::vector<std::pair<int, int>> packets;  // macroblock_number, count
  int lostFrom, lostTo;                      // macroblocks left unpredicted: [lostFrom, lostTo)
};

constexpr int kWidth = 1280, kHeight = 720, kColumns = kWidth / 16, kMacroblocks = kColumns * (kHeight / 16);

void writeSkippedPackets(test::BitWriter& w, const PacketPlan& plan) {
  constexpr uint32_t kMotionMarker = 0x1F001;  // 17 bits: 1 1111 0000 0000 0001
  for (size_t i = 0; i < plan.packets.size(); ++i) {
    const auto [first, count] = plan.packets[i];
    if (i > 0) {
      w.stuffing();
      w.put(1, 17);                // resync marker of a P-VOP with f_code 1
      w.put(uint32_t(first), 12);  // macroblock_number
      w.put(4, 5);                 // quant_scale
      w.putBit(0);                 // no header extension
    }
    for (int m = 0; m < count; ++m) w.putBit(1);  // not_coded
    w.put(kMotionMarker, 17);                     // no second partition or texture for skipped macroblocks
  }
}

TEST(NubraPackets, PacketsOfManyMacroblocksAndTheLastMacroblockNumber) {
  const PacketPlan plans[] = {
      {"a packet of 2560 macroblocks", {{0, 2560}, {2560, kMacroblocks - 2560}}, 0, 0},
      {"a packet of 2561 macroblocks", {{0, 2561}, {2561, kMacroblocks - 2561}}, 0, 2561},
      {"a packet at the last macroblock", {{0, 1800}, {1800, kMacroblocks - 1801}, {kMacroblocks - 1, 1}}, 0, 0},
      {"a packet beyond the last macroblock",
       {{0, 1800}, {1800, kMacroblocks - 1801}, {kMacroblocks, 1}},
       kMacroblocks - 1,
       kMacroblocks},
  };
  for (const PacketPlan& plan : plans) {
    SCOPED_TRACE(plan.what);
    test::VolSpec vol;
    vol.width = kWidth;
    vol.height = kHeight;
    vol.resyncMarkerDisable = 0;
    vol.dataPartitioned = 1;
    // Any first picture will do (its samples are replaced below), as long as it is a reference P-VOPs can
    // predict from.
    const std::vector<uint8_t> first = test::volAndVop(vol, test::VopSpec{});
    test::VopSpec vop;
    vop.codingType = 1;
    vop.macroblocks = [&](test::BitWriter& w) { writeSkippedPackets(w, plan); };
    vop.timeIncrement = 1;
    test::BitWriter second;
    test::writeVop(second, vop);

    test::DecoderSession session;
    struct Decoded {
      uint8_t* luma = nullptr;
      static void onEvent(void* context, const FrameEvent& event) {
        if (event.kind == FrameEvent::VopDecoded)
          static_cast<Decoded*>(context)->luma = const_cast<uint8_t*>(event.luma);
      }
    } decoded;
    session.instance().trace = Decoded::onEvent;
    session.instance().traceContext = &decoded;
    uint8_t output[16];
    ASSERT_EQ(session.call(DEC_OPT_FRAME_STATS, first, 1, output), 0);
    ASSERT_NE(decoded.luma, nullptr);
    // The first picture becomes the reference of the second: a pattern there, a stale value in every other
    // picture, so that each macroblock of the second picture shows whether it was predicted.
    const int stride = session.core().lumaStride;
    uint8_t* reference = decoded.luma;
    const DecoderInstance& instance = session.instance();
    for (uint8_t* luma : {instance.forwardReference.y, instance.backwardReference.y, instance.bPicture.y}) {
      if (luma == reference) continue;
      for (int y = 0; y < kHeight; ++y) std::fill_n(luma + y * stride, kWidth, uint8_t(0x11));
    }
    auto pattern = [](int x, int y) { return uint8_t(0x20 + (x * 3 + y * 5) % 200); };
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) reference[y * stride + x] = pattern(x, y);

    ASSERT_EQ(session.call(DEC_OPT_FRAME_STATS, second.data(), 1, output), 0);
    ASSERT_NE(decoded.luma, reference);
    int wrong = 0;
    for (int m = 0; m < kMacroblocks; ++m) {
      const int x = 16 * (m % kColumns), y = 16 * (m / kColumns);
      const bool lost = m >= plan.lostFrom && m < plan.lostTo;
      // Two corners per macroblock are enough: a macroblock is copied whole or not at all.
      for (auto [dx, dy] : {std::pair{0, 0}, std::pair{15, 15}}) {
        const uint8_t got = decoded.luma[(y + dy) * stride + x + dx];
        if (got != (lost ? 0x11 : pattern(x + dx, y + dy)) && ++wrong <= 3) {
          ADD_FAILURE() << "macroblock " << m << (lost ? " should be unpredicted" : " should be copied");
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The times of the pictures delivered, in the order delivered: the picture each call leaves in the caller's
// buffer (the last one its output wrote), identified by the VOP last decoded into its buffer.
struct ShownTimes {
  const DecoderCore* core = nullptr;
  std::map<const uint8_t*, int64_t> decodedInto;
  std::vector<int64_t> shown;
  int64_t shownInCall = -1;
  static void onEvent(void* context, const FrameEvent& event) {
    auto* self = static_cast<ShownTimes*>(context);
    const int64_t time = event.seconds * self->core->vol.timeIncrementResolution + event.timeIncrement;
    if (event.kind == FrameEvent::VopDecoded) self->decodedInto[event.luma] = time;
    if (event.kind == FrameEvent::PictureShown) self->shownInCall = self->decodedInto[event.luma];
  }
  void call(test::DecoderSession& session, const std::vector<uint8_t>& chunk, uint8_t* output) {
    shownInCall = -1;
    EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, chunk, 1, output), 0);
    if (shownInCall >= 0) shown.push_back(shownInCall);
  }
};

TEST(NubraReorder, BVopStreamsAreShownInDisplayOrder) {
  struct Case {
    const char* clip;
    int mode;
    size_t inOrderFrom;  // unpacked streams show their first P-VOP early, before the first B-VOP is seen
  };
  for (const Case& k :
       {Case{"ipb_cif", 0, 2}, Case{"oddsize", 0, 2}, Case{"xvid_qpel_b_cif", 0, 0}, Case{"xvid_qpel_b_cif", 1, 1}}) {
    SCOPED_TRACE(std::string(k.clip) + " mode " + std::to_string(k.mode));
    const auto source = test::loadClip(k.clip);
    test::DecoderSession session(500, k.mode);
    ShownTimes times;
    times.core = &session.core();
    session.instance().trace = ShownTimes::onEvent;
    session.instance().traceContext = &times;
    uint8_t output[16];
    for (const auto& chunk : source.chunks) times.call(session, chunk, output);
    if (recon::holdsPictureBack(session.instance())) times.call(session, {0x7F}, output);
    // From then on every picture delivered is the next one in display order, up to the last.
    ASSERT_GT(times.shown.size(), k.inOrderFrom + 10);
    for (size_t i = k.inOrderFrom + 1; i < times.shown.size(); ++i) {
      EXPECT_EQ(times.shown[i], times.shown[i - 1] + 1) << i;
    }
    int64_t lastDecoded = 0;
    for (const auto& [luma, time] : times.decodedInto) lastDecoded = std::max(lastDecoded, time);
    EXPECT_EQ(times.shown.back(), lastDecoded);
  }
}

}  // namespace
}  // namespace nubra
