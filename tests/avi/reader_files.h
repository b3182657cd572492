#pragma once
// Opening crafted files with the reader in tests.

#include "avi/avi_reader.h"
#include "avi/avi_reader_state.h"
#include "tests/common/avi_records_builder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <memory>
#include <string>

struct ReaderCloser {
  void operator()(AviReader* reader) const { aviin_close(reader); }
};
using ReaderPtr = std::unique_ptr<AviReader, ReaderCloser>;

// Opens the bytes with the reader (null when it refuses them). The bytes live in a memory file, so that the
// many crafted files of a test cost no disk writes.
inline ReaderPtr openBytes(const avitest::Bytes& bytes, int swapped = 0, std::string* refusal = nullptr) {
  const int fd = ::memfd_create("crafted.avi", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  if (fd < 0) return nullptr;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  EXPECT_EQ(done, bytes.size());
  ReaderPtr reader(aviin_open("/proc/self/fd/" + std::to_string(fd), swapped, refusal));
  ::close(fd);
  return reader;
}

// A one-video-stream file with the given chunks.
inline avitest::AviLayout videoLayout(std::vector<avitest::MovieChunk> chunks) {
  avitest::AviLayout layout;
  layout.streams.push_back(avitest::videoStream());
  layout.chunks = std::move(chunks);
  return layout;
}
