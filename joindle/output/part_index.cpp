/*
 * Gathers chunk entries in a bounded vector and, when the next entry would not fit, moves the full
 * vector to the end of a temporary file. Reading back visits the file first and the vector second,
 * because the file holds the older entries.
 */
#include "joindle/output/part_index.h"

#include "joindle/error.h"
#include "platform/temp_file.h"

#include <algorithm>

namespace joindle {

namespace {

constexpr size_t kReadBackEntries = 1 << 16;

}  // namespace

// With a capacity of 0 the equality test in add would match only while the vector is empty and
// memory would then grow without bound, hence at least 1.
PartIndex::PartIndex(size_t entriesInMemory) : capacity_(std::max<size_t>(entriesInMemory, 1)) {
  memory_.reserve(std::min<size_t>(capacity_, 4096));
}

void PartIndex::add(const PartEntry& entry) {
  if (memory_.size() == capacity_) spill();
  memory_.push_back(entry);
}

void PartIndex::spill() {
  if (!spillFile_.valid()) {
    // Unnamed at once: nothing is left behind, however the run ends.
    const std::string path = platform::createTempFile("joindle-index-");
    if (!path.empty()) {
      spillFile_.reset(platform::openFile(path, platform::OpenMode::ReadWrite));
      platform::removeFile(path);
    }
    if (!spillFile_.valid()) throw JoindleError("Unable to create a temporary file for the index");
  }
  // Entries are stored as raw structs of 16 bytes: with the default 262144 entries the first spill
  // fills bytes 0 to 4194303 and the second starts at 4194304.
  const size_t bytes = memory_.size() * sizeof(PartEntry);
  if (!platform::writeFullyAt(spillFile_.get(), memory_.data(), bytes,
                              static_cast<int64_t>(spilled_ * sizeof(PartEntry)))) {
    throw JoindleError("Unable to write the temporary index file");
  }
  spilled_ += memory_.size();
  memory_.clear();
}

void PartIndex::forEach(const std::function<void(const PartEntry&)>& visit) const {
  if (spilled_ > 0) {
    std::vector<PartEntry> block(static_cast<size_t>(std::min<uint64_t>(spilled_, kReadBackEntries)));
    for (uint64_t done = 0; done < spilled_;) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(spilled_ - done, block.size()));
      const size_t bytes = count * sizeof(PartEntry);
      if (platform::readFullyAt(spillFile_.get(), block.data(), bytes,
                                static_cast<int64_t>(done * sizeof(PartEntry))) != static_cast<int64_t>(bytes)) {
        throw JoindleError("Unable to read the temporary index file");
      }
      for (size_t i = 0; i < count; ++i) visit(block[i]);
      done += count;
    }
  }
  for (const PartEntry& entry : memory_) visit(entry);
}

void PartIndex::clear() {
  memory_.clear();
  // The next spill starts at offset 0 again, in the same file.
  spilled_ = 0;
  if (spillFile_.valid()) platform::truncateFile(spillFile_.get(), 0);
}

}  // namespace joindle
