// vettle-check ARGS...: loads the checker library as the muxer does, calls getVideoInformation with the tool's
// own arguments (-i FILE -p HD -e ...), lets the library print its report, then prints the filled record as
// key=value lines named after the record's fields. Exits with the library's result (2 when it cannot be loaded).

#include "pemu/library_entries.h"
#include "platform/dynlib.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A fixed-size text field up to its first NUL.
std::string text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void printRecord(const VideoInformation& info) {
  std::printf("videoBitrate=%u\n", info.videoBitrate);
  std::printf("profile=%d\n", info.profile);
  std::printf("eightCC=%s\n", text(info.eightCC, sizeof info.eightCC).c_str());
  std::printf("width=%u\nheight=%u\n", info.width, info.height);
  std::printf("rate=%u\nscale=%u\n", info.rate, info.scale);
  std::printf("duration=%d\n", info.duration);
  std::printf("fourCC=%s\n", text(info.fourCC, sizeof info.fourCC).c_str());
  std::printf("audioTrackCount=%d\n", info.audioTrackCount);
  for (int i = 0; i < info.audioTrackCount && i < 8; ++i) {
    const VideoAudioTrackInfo& t = info.audioTracks[i];
    std::printf("audioTracks[%d].formatCode=%d\n", i, t.formatCode);
    std::printf("audioTracks[%d].bitrate=%d\n", i, t.bitrate);
    std::printf("audioTracks[%d].sampleRate=%d\n", i, t.sampleRate);
    std::printf("audioTracks[%d].channels=%d\n", i, t.channels);
    std::printf("audioTracks[%d].chunkId=%s\n", i, text(t.chunkId, sizeof t.chunkId).c_str());
    std::printf("audioTracks[%d].name=%s\n", i, text(t.name, sizeof t.name).c_str());
    std::printf("audioTracks[%d].nameLength=%d\n", i, t.nameLength);
  }
  std::printf("subtitleTrackCount=%d\n", info.subtitleTrackCount);
  for (int i = 0; i < info.subtitleTrackCount && i < 8; ++i) {
    const VideoSubtitleTrackInfo& t = info.subtitleTracks[i];
    std::printf("subtitleTracks[%d].chunkId=%s\n", i, text(t.chunkId, sizeof t.chunkId).c_str());
    std::printf("subtitleTracks[%d].name=%s\n", i, text(t.name, sizeof t.name).c_str());
    std::printf("subtitleTracks[%d].nameLength=%d\n", i, t.nameLength);
  }
  std::printf("chapterCount=%d\n", info.chapterCount);
}

}  // namespace

int main(int argc, char** argv) {
  platform::DynamicLibrary library = platform::DynamicLibrary::load(PEMU_CHECKER_LIBRARY);
  if (!library.loaded()) library = platform::DynamicLibrary::load(PEMU_CHECKER_LIBRARY, PEMU_DELIVERABLES_DIR);
  if (!library.loaded()) {
    std::fprintf(stderr, "vettle-check: %s\n", library.error().c_str());
    return 2;
  }
  const auto entry = reinterpret_cast<GetVideoInformationEntry>(library.symbol(PEMU_CHECKER_ENTRY));
  if (!entry) {
    std::fprintf(stderr, "vettle-check: no %s in %s\n", PEMU_CHECKER_ENTRY, library.path().c_str());
    return 2;
  }
  std::vector<const char*> arguments{PEMU_CHECKER_LIBRARY};
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);

  VideoInformation info;
  std::memset(&info, 0, sizeof info);
  const int result = entry(static_cast<int>(arguments.size() - 1), arguments.data(), nullptr, nullptr, &info);
  std::fflush(stdout);
  printRecord(info);
  return result;
}
