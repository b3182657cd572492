#pragma once
// Shared pieces of the checker's suites: a run state that reports into a captured stream, a scripted decoder,
// and chunk bytes with start codes.

#include "checker/check_state.h"
#include "checker/video_decoder.h"
#include "tests/checker/captured_output.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace checkertest {

// A file of the AVI fixtures.
inline std::string corpus(const std::string& name) { return std::string(PEMU_TEST_DATA_DIR) + "/avi/" + name; }

// A decoder that hands out scripted results and header fields, one entry per parsed chunk (the last entry
// repeats), and counts the calls.
struct ScriptedFrame {
  int result = 0;
  vettle::HeaderFields fields;
};

class ScriptedDecoder final : public vettle::VideoDecoder {
 public:
  explicit ScriptedDecoder(std::vector<ScriptedFrame> script, int* released = nullptr)
      : script_(script.begin(), script.end()), released_(released) {}
  ~ScriptedDecoder() override {
    if (released_) ++*released_;
  }
  int create(int codecVersion) override {
    createdWith = codecVersion;
    return 0;
  }
  int parseFrame(const uint8_t*, uint32_t, uint32_t) override {
    ++calls;
    if (script_.size() > 1) {
      current_ = script_.front();
      script_.pop_front();
    } else if (!script_.empty()) {
      current_ = script_.front();
    }
    return current_.result;
  }
  vettle::HeaderFields headerFields() const override { return current_.fields; }

  int createdWith = 0;
  int calls = 0;

 private:
  std::deque<ScriptedFrame> script_;
  ScriptedFrame current_;
  int* released_;
};

// Header fields of an accepted VOL with one VOP of the given type.
inline vettle::HeaderFields vop(int32_t codingType, int32_t coded = 1) {
  vettle::HeaderFields fields;
  fields.headerStatus = 0;
  fields.vopCodingType = codingType;
  fields.vopCoded = coded;
  return fields;
}

// Bytes of a chunk: each code is a VOP start code followed by a byte with the coding type in its top bits.
inline std::vector<uint8_t> vopChunk(std::initializer_list<int> types, size_t filler = 8) {
  std::vector<uint8_t> bytes;
  for (int type : types) {
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xB6, static_cast<uint8_t>(type << 6)});
    bytes.insert(bytes.end(), filler, 0x55);
  }
  return bytes;
}

}  // namespace checkertest
