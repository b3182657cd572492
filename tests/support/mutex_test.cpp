#include "support/mutex.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace {

const std::string kPrefix = "Win32Semaphore::wait() returned : ";

// A zero-time wait from another thread: tells whether some other thread owns the mutex, and leaves it as found.
WaitResult probeFromOtherThread(Win32Semaphore& mutex) {
  WaitResult result = WaitResult::WAIT_FAILED;
  std::thread([&] {
    result = mutex.wait(0);
    if (acquired(result)) mutex.release();
  }).join();
  return result;
}

// Holds a mutex on a thread of its own until told to let go.
class Holder {
 public:
  explicit Holder(Win32Semaphore& mutex) {
    std::promise<void> holding;
    auto held = holding.get_future();
    thread = std::thread([&mutex, &holding, this] {
      mutex.wait();
      holding.set_value();
      letGo.get_future().wait();
      mutex.release();
    });
    held.wait();
  }
  ~Holder() {
    if (thread.joinable()) release();
  }
  void release() {
    letGo.set_value();
    thread.join();
  }

 private:
  std::promise<void> letGo;
  std::thread thread;
};

TEST(Mutex, OwnerWaitsAgainAndReleasesOncePerWait) {
  Win32Semaphore mutex;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mutex.wait(), WaitResult::WAIT_OBJECT_0);
  EXPECT_EQ(mutex.wait(), WaitResult::WAIT_OBJECT_0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  testing::internal::CaptureStdout();
  EXPECT_EQ(probeFromOtherThread(mutex), WaitResult::WAIT_TIMEOUT);
  mutex.release();
  EXPECT_EQ(probeFromOtherThread(mutex), WaitResult::WAIT_TIMEOUT);
  mutex.release();
  EXPECT_EQ(probeFromOtherThread(mutex), WaitResult::WAIT_OBJECT_0);
  testing::internal::GetCapturedStdout();
}

TEST(Mutex, WaitsReturnAndPrintTheirResult) {
  Win32Semaphore mutex;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mutex.wait(), WaitResult::WAIT_OBJECT_0);
  mutex.release();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  testing::internal::CaptureStdout();
  EXPECT_EQ(mutex.wait(5), WaitResult::WAIT_OBJECT_0);
  mutex.release();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kPrefix + "WAIT_OBJECT_0\n");

  Holder holder(mutex);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mutex.wait(30), WaitResult::WAIT_TIMEOUT);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kPrefix + "WAIT_TIMEOUT\n");
  // The timed-out caller owns nothing: once the holder lets go, a third thread gets the mutex at once.
  holder.release();
  testing::internal::CaptureStdout();
  EXPECT_EQ(probeFromOtherThread(mutex), WaitResult::WAIT_OBJECT_0);
  testing::internal::GetCapturedStdout();
}

// A thread that ends while owning the mutex leaves it abandoned: both kinds of wait report that, take the mutex
// over, and leave it usable.
TEST(Mutex, AbandonedMutexIsReportedAndTakenOver) {
  for (const bool timed : {false, true}) {
    SCOPED_TRACE(timed ? "timed wait" : "untimed wait");
    Win32Semaphore mutex;
    std::thread([&] { mutex.wait(); }).join();

    testing::internal::CaptureStdout();
    EXPECT_EQ(timed ? mutex.wait(1000) : mutex.wait(), WaitResult::WAIT_ABANDONED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kPrefix + "WAIT_ABANDONED\n");

    testing::internal::CaptureStdout();
    EXPECT_EQ(probeFromOtherThread(mutex), WaitResult::WAIT_TIMEOUT);
    mutex.release();
    EXPECT_EQ(probeFromOtherThread(mutex), WaitResult::WAIT_OBJECT_0);
    testing::internal::GetCapturedStdout();

    testing::internal::CaptureStdout();
    EXPECT_EQ(mutex.wait(), WaitResult::WAIT_OBJECT_0);
    mutex.release();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

TEST(Mutex, ScopedLockReleasesWhatItAcquired) {
  Win32Semaphore mutex;
  testing::internal::CaptureStdout();
  {
    ScopedLock outer(&mutex);
    EXPECT_TRUE(outer.owns());
    {
      ScopedLock inner(&mutex);
      EXPECT_TRUE(inner.owns());
    }
    EXPECT_EQ(probeFromOtherThread(mutex), WaitResult::WAIT_TIMEOUT);
  }
  EXPECT_EQ(probeFromOtherThread(mutex), WaitResult::WAIT_OBJECT_0);

  // Taking over an abandoned mutex counts as acquiring it, so the lock gives it back.
  std::thread([&] { mutex.wait(); }).join();
  {
    ScopedLock lock(&mutex);
    EXPECT_TRUE(lock.owns());
  }
  EXPECT_EQ(probeFromOtherThread(mutex), WaitResult::WAIT_OBJECT_0);
  testing::internal::GetCapturedStdout();

  ScopedLock none(nullptr);
  EXPECT_FALSE(none.owns());
}

}  // namespace
