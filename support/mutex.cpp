#include "mutex.h"

#include "platform/sanitizers.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>

namespace {

const char* resultName(WaitResult result) {
  switch (result) {
    case WaitResult::WAIT_OBJECT_0:
      return "WAIT_OBJECT_0";
    case WaitResult::WAIT_ABANDONED:
      return "WAIT_ABANDONED";
    case WaitResult::WAIT_TIMEOUT:
      return "WAIT_TIMEOUT";
    case WaitResult::WAIT_FAILED:
      break;
  }
  return "WAIT_FAILED";
}

void report(WaitResult result) {
  std::printf("Win32Semaphore::wait() returned : %s\n", resultName(result));
  std::fflush(stdout);
}

// Turns a lock call's result into a wait result. An owner that ended while holding the mutex leaves it
// inconsistent; the new owner marks it consistent again so that it stays usable.
WaitResult settle(pthread_mutex_t* mutex, int error) {
  switch (error) {
    case 0:
      return WaitResult::WAIT_OBJECT_0;
    case EOWNERDEAD:
      pthread_mutex_consistent(mutex);
      return WaitResult::WAIT_ABANDONED;
    case ETIMEDOUT:
      return WaitResult::WAIT_TIMEOUT;
    default:
      return WaitResult::WAIT_FAILED;
  }
}

timespec deadlineAfter(clockid_t clock, uint32_t milliseconds) {
  timespec deadline;
  clock_gettime(clock, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

int lockWithin(pthread_mutex_t* mutex, uint32_t milliseconds) {
#ifdef PEMU_THREAD_SANITIZER
  // The thread sanitizer sees neither locks taken by pthread_mutex_clocklock nor mutexes taken over by
  // pthread_mutex_timedlock from an ended owner, so under it the timed wait tries the lock until the deadline.
  const timespec deadline = deadlineAfter(CLOCK_MONOTONIC, milliseconds);
  for (;;) {
    const int error = pthread_mutex_trylock(mutex);
    if (error != EBUSY) return error;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
      return ETIMEDOUT;
    }
    const timespec pause = {0, 200000};
    nanosleep(&pause, nullptr);
  }
#else
  const timespec deadline = deadlineAfter(CLOCK_MONOTONIC, milliseconds);
  return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

}  // namespace

Win32Semaphore::Win32Semaphore() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  const int error = pthread_mutex_init(&mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (error != 0) throw std::bad_alloc();
}

Win32Semaphore::~Win32Semaphore() { pthread_mutex_destroy(&mutex_); }

WaitResult Win32Semaphore::wait() {
  const WaitResult result = settle(&mutex_, pthread_mutex_lock(&mutex_));
  if (result != WaitResult::WAIT_OBJECT_0) report(result);
  return result;
}

WaitResult Win32Semaphore::wait(uint32_t milliseconds) {
  const WaitResult result = settle(&mutex_, lockWithin(&mutex_, milliseconds));
  report(result);
  return result;
}

void Win32Semaphore::release() { pthread_mutex_unlock(&mutex_); }

ScopedLock::ScopedLock(Win32Semaphore* mutex) : mutex_(nullptr) {
  if (mutex && acquired(mutex->wait())) this->mutex_ = mutex;
}

ScopedLock::~ScopedLock() {
  if (mutex_) mutex_->release();
}
