/*
 * Keeps one calloc block and replaces it whenever the capacity must change, so pointers from
 * getData() go stale then. Growth is exact, with no spare room, so an append beyond the capacity
 * copies the block.
 */
#include "byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

ByteBuffer::~ByteBuffer() { clear(); }

int ByteBuffer::clear() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  return 0;
}

// The kept size covers zeros, not the old bytes. Asking for at least one byte makes a null result
// mean failure even for length 0.
int ByteBuffer::allocate(uint32_t length) {
  std::free(data_);
  data_ = static_cast<uint8_t*>(std::calloc(length == 0 ? 1 : length, 1));
  if (!data_) {
    size_ = 0;
    capacity_ = 0;
    return -1;
  }
  capacity_ = length;
  if (size_ > capacity_) size_ = capacity_;
  return 0;
}

int ByteBuffer::reallocate(uint32_t length) {
  if (!data_) return allocate(length);
  auto* block = static_cast<uint8_t*>(std::calloc(length == 0 ? 1 : length, 1));
  if (!block) {
    clear();
    return -1;
  }
  const uint32_t keep = size_ < length ? size_ : length;
  std::memcpy(block, data_, keep);
  std::free(data_);
  data_ = block;
  capacity_ = length;
  size_ = keep;
  return 0;
}

void ByteBuffer::growTo(uint32_t length) {
  if (length <= capacity_) return;
  // Grow into a new block first so that a failure leaves the buffer as it was.
  auto* block = static_cast<uint8_t*>(std::calloc(length, 1));
  if (!block) throw std::bad_alloc();
  // Copies the whole capacity, including bytes beyond the size.
  if (data_) std::memcpy(block, data_, capacity_);
  std::free(data_);
  data_ = block;
  capacity_ = length;
}

void ByteBuffer::append(const void* bytes, uint32_t count) {
  if (count == 0) return;
  // Subtracting avoids the wrap that size_ + count could have.
  if (count > UINT32_MAX - size_) throw std::bad_alloc();
  growTo(size_ + count);
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
}

void ByteBuffer::setSize(uint32_t newSize) {
  growTo(newSize);
  size_ = newSize;
}
