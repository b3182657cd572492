/*
 * Unpacks xz-compressed reference frames into memory and measures how far two pictures differ.
 */
#include "tests/decoder/support/reference_frames.h"

#include <lzma.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace nubra::test {

std::vector<uint8_t> referenceFrames(const std::string& clip) {
  std::ifstream in(std::string(PEMU_TEST_DATA_DIR) + "/video/" + clip + ".yuv.xz", std::ios::binary);
  const std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> out;
  lzma_stream stream = LZMA_STREAM_INIT;
  // A file that cannot be opened reads as zero bytes and ends here. UINT64_MAX lifts the decoder's
  // memory limit.
  if (packed.empty() || lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) return out;
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  std::vector<uint8_t> buffer(1 << 20);
  lzma_ret result = LZMA_OK;
  while (result == LZMA_OK) {
    stream.next_out = buffer.data();
    stream.avail_out = buffer.size();
    // All input is already supplied, so LZMA_FINISH makes a truncated file end in an error instead
    // of a wait for more.
    result = lzma_code(&stream, LZMA_FINISH);
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
  }
  lzma_end(&stream);
  if (result != LZMA_STREAM_END) out.clear();
  return out;
}

double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  // If each byte is off by 1, sum equals n and the result is 10 * log10(65025), about 48.1 dB.
  return 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

}  // namespace nubra::test
