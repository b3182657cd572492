// The muxing library against `cp` of the same bytes. Two inputs of about 1.1 GB each, made once in a temporary
// folder: an AVI file of video chunks of realistic sizes for 720p (20 to 120 KiB, one key frame in 25) and one of
// tiny 228-byte chunks, each with an MP3 file of the same length. Each run muxes in a child process, so that its
// peak memory is its own; the counters give the ratio of the mux's wall and processor time to those of `cp` of the
// two input files into a fresh folder (page cache warm), and the mux's peak resident memory.
#include "avi/chunk_builder.h"
#include "avi/riff.h"
#include "joindle/joindle.h"
#include "platform/byte_order.h"
#include "platform/file.h"
#include "platform/temp_file.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kInputBytes = 1100ull << 20;
constexpr uint32_t kMp3FrameBytes = 417;  // 128 kbit/s at 44.1 kHz, no padding

// A video file of `frames` chunks whose sizes come from `chunkBytes`, 25 frames a second, and an MP3 file as long.
class Inputs {
 public:
  Inputs(uint32_t smallest, uint32_t largest) : folder_(platform::createTempDirectory("joindle-bench-")) {
    writeVideo(folder_ + "/video.avi", smallest, largest);
    writeAudio(folder_ + "/audio.mp3");
  }
  ~Inputs() { platform::removeTree(folder_); }
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;
  std::string path(const char* name) const { return folder_ + "/" + name; }

 private:
  static uint32_t chunkSize(uint32_t i, uint32_t smallest, uint32_t largest) {
    if (smallest == largest) return smallest;
    // Key frames are the largest; the others spread between the limits.
    if (i % 25 == 0) return largest;
    return smallest + (i * 2654435761u) % (largest - smallest) / 2;
  }

  void writeVideo(const std::string& path, uint32_t smallest, uint32_t largest) {
    std::vector<uint32_t> sizes;
    uint64_t movi = 4;
    for (uint32_t i = 0; movi < kInputBytes; ++i) {
      sizes.push_back(chunkSize(i, smallest, largest));
      movi += 8 + sizes.back() + (sizes.back() & 1);
    }
    frames_ = static_cast<uint32_t>(sizes.size());
    platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::WriteTruncate));
    avi::ChunkBuilder head;
    head.tag("RIFF");
    head.u32(0);
    head.tag("AVI ");
    const size_t hdrl = head.openList("hdrl");
    const size_t avih = head.openChunk("avih");
    head.u32(40000);
    head.zeros(8);
    head.u32(0x110);
    head.u32(frames_);
    head.u32(0);
    head.u32(1);
    head.zeros(28);
    head.closeChunk(avih);
    const size_t strl = head.openList("strl");
    const size_t strh = head.openChunk("strh");
    head.tag("vids");
    head.tag("PEMU");
    head.zeros(12);
    head.u32(1);
    head.u32(25);
    head.u32(0);
    head.u32(frames_);
    head.u32(largest);
    head.u32(0xFFFFFFFF);
    head.zeros(12);
    head.closeChunk(strh);
    const size_t strf = head.openChunk("strf");
    head.u32(40);
    head.u32(1280);
    head.u32(720);
    head.u16(1);
    head.u16(24);
    head.tag("PM50");
    head.zeros(20);
    head.closeChunk(strf);
    head.closeChunk(strl);
    head.closeChunk(hdrl);
    head.tag("LIST");
    head.u32(static_cast<uint32_t>(movi));
    const uint64_t moviType = head.size();
    head.tag("movi");
    platform::writeFully(fd.get(), head.bytes().data(), head.size());

    std::vector<uint8_t> block;
    avi::ChunkBuilder idx1;
    const size_t mark = idx1.openChunk("idx1");
    uint64_t offset = 4;
    for (uint32_t i = 0; i < frames_; ++i) {
      const uint32_t size = sizes[i];
      const size_t at = block.size();
      block.resize(at + 8 + size + (size & 1));
      putLe32(block.data() + at, avi::fourcc("00dc"));
      putLe32(block.data() + at + 4, size);
      for (uint32_t b = 0; b < size; b += 64) block[at + 8 + b] = static_cast<uint8_t>(i + b);
      if (block.size() >= (8u << 20)) {
        platform::writeFully(fd.get(), block.data(), block.size());
        block.clear();
      }
      idx1.tag("00dc");
      idx1.u32(i % 25 == 0 ? 0x10 : 0);
      idx1.u32(static_cast<uint32_t>(offset));
      idx1.u32(size);
      offset += 8 + size + (size & 1);
    }
    platform::writeFully(fd.get(), block.data(), block.size());
    idx1.closeChunk(mark);
    platform::writeFully(fd.get(), idx1.bytes().data(), idx1.size());
    uint8_t riffSize[4];
    putLe32(riffSize, static_cast<uint32_t>(moviType + movi + idx1.size() - 8));
    platform::writeFullyAt(fd.get(), riffSize, 4, 4);
    settle(fd.get());
  }

  void writeAudio(const std::string& path) const {
    platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::WriteTruncate));
    std::vector<uint8_t> frame(kMp3FrameBytes, 0);
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x44};
    std::copy(header, header + 4, frame.begin());
    const uint64_t frames = static_cast<uint64_t>(frames_ / 25.0 * 44100 / 1152);
    std::vector<uint8_t> block;
    for (uint64_t i = 0; i < frames; ++i) {
      block.insert(block.end(), frame.begin(), frame.end());
      if (block.size() >= (8u << 20)) {
        platform::writeFully(fd.get(), block.data(), block.size());
        block.clear();
      }
    }
    platform::writeFully(fd.get(), block.data(), block.size());
    settle(fd.get());
  }

  // The new file goes to disk before any run: its writing back would otherwise take the machine's time during the
  // first runs.
  static void settle(int fd) { ::fsync(fd); }

  std::string folder_;
  uint32_t frames_ = 0;
};

struct ChildRun {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double peakMiB = 0;
  bool ok = false;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

// Runs `body` in a child process and measures it alone.
template <class Body>
ChildRun inChild(Body body) {
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each iteration is one pair: cp of the two inputs into a fresh folder and the mux into a fresh file, in turns
// first and second. Before each run the outputs of both are removed, so that neither pays for cutting back an old
// 1.1 GB file nor writes while the other's dirty pages go to disk. The ratios are medians over the pairs.
void muxAgainstCopy(benchmark::State& state, uint32_t smallest, uint32_t largest) {
  static std::map<uint32_t, std::unique_ptr<Inputs>> made;
  std::unique_ptr<Inputs>& in = made[smallest];
  if (!in) in = std::make_unique<Inputs>(smallest, largest);
  const std::string out = in->path("out.pemu");
  const std::string copies = in->path("copies");
  const std::string video = in->path("video.avi");
  const std::string audio = in->path("audio.mp3");
  // Warm the page cache with the inputs.
  inChild([&] { return std::system(("cat '" + video + "' '" + audio + "' > /dev/null").c_str()); });
  const auto removeOutputs = [&] {
    platform::removeTree(copies);
    platform::removeFile(out);
  };
  const auto copy = [&] {
    removeOutputs();
    ::mkdir(copies.c_str(), 0700);
    return inChild([&] {
      ::execlp("cp", "cp", video.c_str(), audio.c_str(), copies.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
  };
  const auto mux = [&] {
    removeOutputs();
    return inChild([&] {
      const char* argv[] = {"joindle.dll", "-o",          out.c_str(), "-W",          "1",
                            "-v",          video.c_str(), "-a",        audio.c_str(), nullptr};
      return joindle::runJoindle(9, argv, nullptr, nullptr);
    });
  };

  std::vector<double> wallRatios, cpuRatios, copySeconds, muxSeconds, peaks;
  bool copyFirst = true;
  for (auto _ : state) {
    ChildRun copied, muxed;
    if (copyFirst) {
      copied = copy();
      muxed = mux();
    } else {
      muxed = mux();
      copied = copy();
    }
    copyFirst = !copyFirst;
    if (!copied.ok || !muxed.ok) state.SkipWithError("cp or the mux failed");
    state.SetIterationTime(muxed.wallSeconds);
    wallRatios.push_back(muxed.wallSeconds / copied.wallSeconds);
    cpuRatios.push_back(muxed.cpuSeconds / std::max(copied.cpuSeconds, 1e-3));
    copySeconds.push_back(copied.wallSeconds);
    muxSeconds.push_back(muxed.wallSeconds);
    peaks.push_back(muxed.peakMiB);
  }
  state.counters["wall_vs_cp"] = median(wallRatios);
  state.counters["cpu_vs_cp"] = median(cpuRatios);
  state.counters["peak_MiB"] = *std::max_element(peaks.begin(), peaks.end());
  state.counters["cp_s"] = median(copySeconds);
  state.counters["mux_s"] = median(muxSeconds);
  removeOutputs();
}

void BM_MuxAgainstCopy_720pChunks(benchmark::State& state) { muxAgainstCopy(state, 20 << 10, 120 << 10); }
BENCHMARK(BM_MuxAgainstCopy_720pChunks)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

void BM_MuxAgainstCopy_TinyChunks(benchmark::State& state) { muxAgainstCopy(state, 228, 228); }
BENCHMARK(BM_MuxAgainstCopy_TinyChunks)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

}  // namespace
