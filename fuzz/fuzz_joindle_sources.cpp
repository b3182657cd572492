// The muxing library's source readers on arbitrary bytes: an AVI file's structure and every stream's chunk walk,
// and the frame walk of an elementary audio file. Failures must be reported errors, never crashes or endless loops.
#include "joindle/error.h"
#include "joindle/sources/avi_source.h"
#include "joindle/sources/elementary_audio.h"
#include "platform/file.h"

#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The input lives in an anonymous in-memory file, named through /proc: the readers open it by name like any
// source, and nothing is left in a folder when the fuzzer stops, however it stops.
const std::string& scratchFile() {
  static const std::string path = [] {
    const int fd = ::memfd_create("joindle-fuzz-input", MFD_CLOEXEC);
    return fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void walk(const joindle::SourceStream& stream) {
  joindle::SourceChunk chunk;
  auto cursor = stream.chunks();
  for (int i = 0; i < 100000 && cursor->next(chunk); ++i) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratchFile();
  {
    platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::WriteTruncate));
    platform::writeFully(fd.get(), data, size);
  }
  try {
    const auto file = joindle::AviSourceFile::open(path);
    for (size_t i = 0; i < file->streams().size(); ++i) {
      if (file->streams()[i].usable) walk(*file->openStream(i));
    }
  } catch (const joindle::JoindleError&) {
  }
  try {
    walk(*joindle::openElementaryAudio(path));
  } catch (const joindle::JoindleError&) {
  }
  return 0;
}
