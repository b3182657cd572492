#include "byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

ByteBuffer::~ByteBuffer() { clear(); }

int ByteBuffer::clear() {
  std::free(data);
  data = nullptr;
  size = 0;
  capacity = 0;
  return 0;
}

int ByteBuffer::allocate(uint32_t length) {
  std::free(data);
  data = static_cast<uint8_t*>(std::calloc(length == 0 ? 1 : length, 1));
  if (!data) {
    size = 0;
    capacity = 0;
    return -1;
  }
  capacity = length;
  if (size > capacity) size = capacity;
  return 0;
}

int ByteBuffer::reallocate(uint32_t length) {
  if (!data) return allocate(length);
  auto* block = static_cast<uint8_t*>(std::calloc(length == 0 ? 1 : length, 1));
  if (!block) {
    clear();
    return -1;
  }
  const uint32_t keep = size < length ? size : length;
  std::memcpy(block, data, keep);
  std::free(data);
  data = block;
  capacity = length;
  size = keep;
  return 0;
}

void ByteBuffer::growTo(uint32_t length) {
  if (length <= capacity) return;
  // Grow into a new block first so that a failure leaves the buffer as it was.
  auto* block = static_cast<uint8_t*>(std::calloc(length, 1));
  if (!block) throw std::bad_alloc();
  if (data) std::memcpy(block, data, capacity);
  std::free(data);
  data = block;
  capacity = length;
}

void ByteBuffer::append(const void* bytes, uint32_t count) {
  if (count == 0) return;
  if (count > UINT32_MAX - size) throw std::bad_alloc();
  growTo(size + count);
  std::memcpy(data + size, bytes, count);
  size += count;
}

void ByteBuffer::setSize(uint32_t newSize) {
  growTo(newSize);
  size = newSize;
}
