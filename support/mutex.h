#pragma once
// A recursive mutex owned by a thread, with untimed and timed waits that report unusual results on standard
// output, and a lock held for the lifetime of a block.

#include <cstdint>

#include <pthread.h>

enum class WaitResult {
  WAIT_OBJECT_0,   // the caller now owns the mutex
  WAIT_ABANDONED,  // the previous owner ended without releasing it; the caller now owns the mutex
  WAIT_TIMEOUT,    // the time ran out; the caller does not own the mutex
  WAIT_FAILED,     // the caller does not own the mutex
};

// True for the two results after which the caller owns the mutex and must release it.
inline bool acquired(WaitResult result) {
  return result == WaitResult::WAIT_OBJECT_0 || result == WaitResult::WAIT_ABANDONED;
}

// A mutex, despite the name: the owning thread may wait on it again without blocking and releases it once per
// successful wait. A thread that ends while owning it leaves it abandoned; the next wait reports that and
// takes it over.
class Win32Semaphore {
 public:
  Win32Semaphore();
  ~Win32Semaphore();
  Win32Semaphore(const Win32Semaphore&) = delete;
  Win32Semaphore& operator=(const Win32Semaphore&) = delete;

  // Waits as long as it takes; prints "Win32Semaphore::wait() returned : <result>" for every result but
  // WAIT_OBJECT_0.
  WaitResult wait();
  // Waits at most `milliseconds`; prints the result line for every result.
  WaitResult wait(uint32_t milliseconds);
  // Releases one successful wait of the calling thread; does nothing for a thread that does not own it.
  void release();

 private:
  pthread_mutex_t mutex_;
};

// Holds a mutex from construction to destruction. A wait that did not get the mutex leaves nothing to release.
class ScopedLock {
 public:
  explicit ScopedLock(Win32Semaphore* mutex);
  ~ScopedLock();
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

  bool owns() const { return mutex_ != nullptr; }

 private:
  Win32Semaphore* mutex_;
};
