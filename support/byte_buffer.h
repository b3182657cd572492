#pragma once
// A contiguous, zero-filled, growable block of bytes. The menu chunk codec writes a whole chunk into one before
// copying it out; its size may be set ahead of the data to leave a zeroed gap at the front.
//
// Invariant: size <= capacity at all times, so getData() and getSize() always describe bytes that exist.

#include <cstdint>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  virtual ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Grows the block to exactly what is needed and copies the bytes to the end. Throws std::bad_alloc when the
  // block cannot grow (or the size would pass 4 GiB); the buffer is then unchanged.
  void append(const void* bytes, uint32_t count);
  // Frees the block; always returns 0.
  int clear();
  // A new zeroed block of n bytes that keeps the bytes in use (at most n of them); the size is cut to n.
  // Returns 0, or -1 when no block was obtained (the buffer then holds none).
  int reallocate(uint32_t length);
  // Frees the old block and takes a new zeroed one of n bytes; the size is kept, cut to n.
  int allocate(uint32_t length);

  uint8_t* getData() { return data_; }
  const uint8_t* getData() const { return data_; }
  uint32_t getSize() const { return size_; }
  uint32_t getCapacity() const { return capacity_; }
  // Bytes up to the new size that were never written read as zero; the block grows when needed.
  // Throws std::bad_alloc when it cannot.
  void setSize(uint32_t newSize);

 private:
  void growTo(uint32_t length);

  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};
