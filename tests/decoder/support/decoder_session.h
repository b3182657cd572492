// A decoder instance for tests: created with the counting allocator, released (and checked for leaks) at the end,
// with direct access to the core and the calls the suites make.
#pragma once

#include "decoder/decoder_instance.h"
#include "decoder/nubra.h"

#include <cstdint>
#include <vector>

namespace nubra::test {

class DecoderSession {
 public:
  explicit DecoderSession(int32_t codecVersion = 500, int32_t mode = 0);
  ~DecoderSession();
  DecoderSession(const DecoderSession&) = delete;
  DecoderSession& operator=(const DecoderSession&) = delete;

  // One decode call on a chunk; the result of the entry.
  int call(int option, const std::vector<uint8_t>& chunk, int render = 0, uint8_t* output = nullptr);
  int frame(const std::vector<uint8_t>& chunk) { return call(DEC_OPT_FRAME, chunk); }
  DecHeaderFields fields() const;
  void* handle() const { return handle_; }
  DecoderInstance& instance() const { return *static_cast<DecoderInstance*>(handle_); }
  DecoderCore& core() const { return *instance().core; }

 private:
  void* handle_ = nullptr;
};

}  // namespace nubra::test
