/*
 * Plays a clip through a decoder session and keeps a copy of the output buffer after each call
 * that showed a picture. The trace callback and the decode lambda share one OutputWatch, whose
 * flag is cleared before a call and read after it.
 */
#include "tests/decoder/support/delivered_pictures.h"

#include "decoder/dsp/kernel_table.h"
#include "decoder/recon/frame_driver.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/fixture_clips.h"

#include <gtest/gtest.h>

#include <memory>

namespace nubra::test {

namespace {

// Whether the decode call under way wrote a picture into the caller's buffer.
struct OutputWatch {
  bool shown = false;
  static void onEvent(void* context, const FrameEvent& event) {
    if (event.kind == FrameEvent::PictureShown) static_cast<OutputWatch*>(context)->shown = true;
  }
};

}  // namespace

DeliveredPictures deliverClip(const std::string& clip, dsp::KernelLevel level, int mode) {
  const auto source = loadClip(clip);
  const int32_t codec = source.eightCC.find("PEM3") != std::string::npos ? 311 : 500;
  // The forced level holds just while the session is constructed and is lifted before the first
  // chunk is decoded.
  dsp::forceKernelLevel(level);
  auto session = std::make_unique<DecoderSession>(codec, mode);
  dsp::clearForcedKernelLevel();

  DeliveredPictures out;
  out.width = source.width;
  out.height = source.height;
  // The chroma halves round down: 5 x 3 gives 15 + 2 * 2 * 1 = 19 bytes.
  out.frameBytes = size_t(out.width) * out.height + 2 * size_t(out.width / 2) * (out.height / 2);
  DecOutputFormat format{40, out.width, out.height, 1, 12, decFourcc("I420")};
  EXPECT_EQ(nubra(session->handle(), DEC_OPT_OUTPUT_FORMAT, &format, nullptr), DEC_OK);
  std::vector<uint8_t> buffer(out.frameBytes, 0);
  OutputWatch watch;
  session->instance().trace = OutputWatch::onEvent;
  session->instance().traceContext = &watch;
  auto decode = [&](const std::vector<uint8_t>& chunk) {
    watch.shown = false;
    out.results.push_back(session->call(DEC_OPT_FRAME_STATS, chunk, 1, buffer.data()));
    // Stores a copy, because the next call gets the same buffer to write into.
    if (watch.shown) out.pictures.push_back(buffer);
  };
  for (const auto& chunk : source.chunks) decode(chunk);
  if (recon::holdsPictureBack(session->instance())) decode({0x7F});
  return out;
}

}  // namespace nubra::test
