// Any bytes checked as a video file: the run reports on them and ends, whatever their chunks hold. The decoder
// core is fuzzed on its own; here a decoder that accepts every chunk with fields taken from the input drives the
// header findings. Seeds in fuzz/corpus/fuzz_checker_run (small corpus AVI files):
//   build-fuzz/fuzz/fuzz_checker_run -max_total_time=60 fuzz/corpus/fuzz_checker_run
#include "checker/certification_run.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

class InputDecoder final : public vettle::VideoDecoder {
 public:
  int create(int) override { return 0; }
  int parseFrame(const uint8_t* data, uint32_t size, uint32_t) override {
    fields_.headerStatus = 0;
    fields_.vopCoded = size > 0 ? data[0] & 1 : 0;
    fields_.vopCodingType = size > 1 ? data[1] & 3 : 0;
    fields_.obmcDisable = size > 2 ? data[2] & 1 : 1;
    return 0;
  }
  vettle::HeaderFields headerFields() const override { return fields_; }

 private:
  vettle::HeaderFields fields_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = ::memfd_create("fuzz.avi", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  static std::FILE* sink = std::fopen("/dev/null", "w");
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  vettle::RunOptions options;
  options.path = path;
  options.profile = size & 1 ? "HH" : "HT";
  options.errors = true;
  options.vbv = (size & 2) != 0;
  options.out = sink;
  options.makeDecoder = [] { return std::make_unique<InputDecoder>(); };
  vettle::CheckSummary summary;
  vettle::runCertificationCheck(options, summary);
  return 0;
}
