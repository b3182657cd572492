#pragma once
// A test allocator: the largest single request made through the global operator new while a watch is alive.
// Linking this file into a test program replaces the global operator new and delete of the whole program (malloc
// and free underneath, so the sanitizers still see every block); outside a watch it only passes requests on.
//
//   AllocationWatch watch;
//   readTheFile();
//   EXPECT_LE(watch.largest(), fileSize);

#include <cstddef>

class AllocationWatch {
 public:
  // Starts with nothing recorded. Watches may not overlap.
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // The largest request so far, in bytes; a request that failed counts too.
  size_t largest() const;
};
