/*
 * Ties one decoder handle to the lifetime of a test object and sends its calls through the nubra
 * entry.
 */
#include "tests/decoder/support/decoder_session.h"

#include "tests/decoder/support/counting_allocator.h"

#include <gtest/gtest.h>

namespace nubra::test {

DecoderSession::DecoderSession(int32_t codecVersion, int32_t mode) {
  // Has to precede the init call, whose blocks are counted too. The counters are global, so a
  // second session made while this one lives restarts its count.
  CountingAllocator::reset();
  DecInitParams params = CountingAllocator::params(codecVersion, mode);
  EXPECT_EQ(nubra(&handle_, DEC_OPT_INIT, &params, nullptr), DEC_OK);
}

DecoderSession::~DecoderSession() {
  EXPECT_EQ(nubra(handle_, DEC_OPT_RELEASE, nullptr, nullptr), DEC_OK);
  EXPECT_EQ(CountingAllocator::live(), 0);
}

int DecoderSession::call(int option, const std::vector<uint8_t>& chunk, int render, uint8_t* output) {
  DecFrameParams frame{output, chunk.data(), uint32_t(chunk.size()), render, 0, 0};
  return nubra(handle_, option, &frame, nullptr);
}

DecHeaderFields DecoderSession::fields() const {
  DecHeaderFields f{};
  nubraHeaderFields(handle_, &f);
  return f;
}

}  // namespace nubra::test
