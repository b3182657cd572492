// Long vectors: a P-VOP with f_code 7 (range -2048..2047) whose vectors are longer than 1024 quarter samples
// decodes every macroblock, each predicted from the padded reference where the clamped vector points, at every
// kernel level.
#include "decoder/dsp/kernel_table.h"
#include "tests/decoder/dsp/kernel_levels.h"
#include "tests/decoder/support/bit_writer.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/stream_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nubra {
namespace {

constexpr int kWidth = 64, kHeight = 48, kColumns = kWidth / 16, kMacroblocks = kColumns * (kHeight / 16);
constexpr int kFcode = 7;

// The motion codes the cases use.
void putMotionCode(test::BitWriter& w, int code) {
  switch (code) {
    case 0:
      w.put(0b1, 1);
      break;
    case 1:
      w.put(0b010, 3);
      break;
    case -17:
      w.put(0b00000010111, 11);
      break;
    default:
      FAIL() << "no code word for " << code;
  }
}

// A difference component with f_code 7: the motion code and six residual bits.
void putDifference(test::BitWriter& w, int difference) {
  if (difference == 0) return putMotionCode(w, 0);
  const int magnitude = difference < 0 ? -difference : difference;
  const int code = (magnitude - 1) / 64 + 1;
  putMotionCode(w, difference < 0 ? -code : code);
  w.put(uint32_t((magnitude - 1) % 64), kFcode - 1);
}

// Every macroblock coded as one vector without residual (MCBPC 1: inter, cbpc 0; CBPY 11: no luma block). The
// first codes the whole vector; the others code a zero difference, their predictors being that same vector.
void writeMacroblocks(test::BitWriter& w, int vx, int vy) {
  for (int m = 0; m < kMacroblocks; ++m) {
    w.putBit(0);  // coded
    w.putBit(1);  // MCBPC
    w.put(0b11, 2);
    putDifference(w, m == 0 ? vx : 0);
    putDifference(w, m == 0 ? vy : 0);
  }
}

struct Case {
  const char* what;
  int vx, vy;         // quarter samples
  bool patternByRow;  // the reference varies along the other axis than the one the clamp acts on
  int shift;          // how far the prediction is displaced along the pattern, in samples
};

class NubraLongVector : public ::testing::TestWithParam<dsp::KernelLevel> {};

TEST_P(NubraLongVector, EveryMacroblockOfTheVopIsPredicted) {
  const Case cases[] = {
      {"(56, -1056): 14 samples right, far above the picture", 56, -1056, false, 14},
      {"(-1056, 56): far left of the picture, 14 samples down", -1056, 56, true, 14},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::VolSpec vol;
    vol.width = kWidth;
    vol.height = kHeight;
    vol.isObjectLayerIdentifier = 1;
    vol.verid = 2;  // the version that carries quarter_sample
    vol.quarterSample = 1;
    // Any first picture will do (its samples are replaced below), as long as it is a reference P-VOPs can
    // predict from.
    const std::vector<uint8_t> first = test::volAndVop(vol, test::VopSpec{});
    test::VopSpec vop;
    vop.codingType = 1;
    vop.fcodeForward = kFcode;
    vop.timeIncrement = 1;
    vop.macroblocks = [&](test::BitWriter& w) { writeMacroblocks(w, k.vx, k.vy); };
    test::BitWriter second;
    test::writeVop(second, vop);

    dsp::forceKernelLevel(GetParam());
    test::DecoderSession session;
    dsp::clearForcedKernelLevel();
    struct Decoded {
      const uint8_t* luma = nullptr;
      static void onEvent(void* context, const FrameEvent& event) {
        if (event.kind == FrameEvent::VopDecoded) static_cast<Decoded*>(context)->luma = event.luma;
      }
    } decoded;
    session.instance().trace = Decoded::onEvent;
    session.instance().traceContext = &decoded;
    uint8_t output[16];
    ASSERT_EQ(session.call(DEC_OPT_FRAME_STATS, first, 1, output), 0);

    // The first picture is the reference of the second: a ramp over it and its whole border, so that any read
    // of the padded reference shows where it came from; the picture decoded next starts out stale.
    const DecoderInstance& instance = session.instance();
    const int stride = session.core().lumaStride;
    ASSERT_EQ(decoded.luma, instance.forwardReference.y);
    auto ramp = [&](int x, int y) { return uint8_t(0x30 + 2 * ((k.patternByRow ? y : x) + 16)); };
    for (int y = -16; y < kHeight + 16; ++y)
      for (int x = -16; x < kWidth + 16; ++x) instance.forwardReference.y[y * stride + x] = ramp(x, y);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) instance.backwardReference.y[y * stride + x] = 0x11;

    ASSERT_EQ(session.call(DEC_OPT_FRAME_STATS, second.data(), 1, output), 0);
    ASSERT_EQ(decoded.luma, instance.forwardReference.y);  // the new picture, after the swap of references
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t expected = k.patternByRow ? ramp(0, y + k.shift) : ramp(x + k.shift, 0);
        if (decoded.luma[y * stride + x] != expected && ++wrong <= 3) {
          ADD_FAILURE() << "macroblock " << (y / 16) * kColumns + x / 16 << " at (" << x << ", " << y
                        << "): " << int(decoded.luma[y * stride + x]) << ", expected " << int(expected);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(, NubraLongVector, dsp::test::kAllLevels, dsp::test::levelName);

}  // namespace
}  // namespace nubra
