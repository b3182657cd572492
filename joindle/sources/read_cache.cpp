/*
 * Serves a request from the block in memory when it lies wholly inside the filled part, and
 * otherwise refills the block from the requested position.
 */
#include "joindle/sources/read_cache.h"

#include "joindle/error.h"
#include "platform/file.h"

#include <algorithm>

namespace joindle {

const uint8_t* ReadCache::at(uint64_t position, size_t count, const std::string& path) {
  const uint64_t start = extent_.start;
  if (position >= start && position - start <= extent_.filled && count <= extent_.filled - (position - start)) {
    return block_.data() + (position - start);
  }
  block_.resize(std::max(blockBytes_, count));
  const int64_t got = platform::readFullyAt(fd_, block_.data(), block_.size(), static_cast<int64_t>(position));
  if (got < 0 || static_cast<uint64_t>(got) < count) {
    // The failed read may have overwritten the buffer, so the old extent must not answer later
    // requests.
    extent_.filled = 0;
    throw JoindleError("Unable to read file : " + path);
  }
  extent_ = {position, static_cast<size_t>(got)};
  return block_.data();
}

}  // namespace joindle
