/*
 * Tests CallThread with a target that records what happens to it: exceptions of the work are
 * handed to the target, runs follow one another, and destroying or joining the thread waits for
 * them. The target is used from the worker as well as the test, so its lists have a mutex and its
 * counters are atomic. The tests look at received without the lock, so they must do that only
 * after the CallThread is gone.
 */
#include "support/call_thread.h"
#include "support/millisecond_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

enum class Outcome { Returns, ThrowsPemu, ThrowsStd, ThrowsInt };

class RecordingTarget : public ThreadTarget {
 public:
  explicit RecordingTarget(Outcome outcome = Outcome::Returns) : outcome(outcome) {}

  // active is lowered before the switch, so it returns to 0 for outcomes that throw as well.
  void run(int32_t argument) override {
    const int now = ++active;
    if (now > mostActive) mostActive = now;
    // The pause lies between raising and lowering active, so a second run started meanwhile would
    // show up in mostActive.
    sleepMs(pause);
    {
      std::lock_guard<std::mutex> lock(guard);
      arguments.push_back(argument);
    }
    --active;
    switch (outcome) {
      case Outcome::Returns:
        return;
      case Outcome::ThrowsPemu:
        throw PemuException(std::string(errorWarning), std::string(badUserInput), "disk full");
      case Outcome::ThrowsStd:
        throw std::runtime_error("not ours");
      case Outcome::ThrowsInt:
        throw 7;
    }
  }
  void onException(const PemuException& exception) override {
    std::lock_guard<std::mutex> lock(guard);
    received.push_back(exception);
  }

  // Returns a copy made under the lock and leaves the list as it is, so a second call gives the
  // same arguments.
  std::vector<int32_t> takeArguments() {
    std::lock_guard<std::mutex> lock(guard);
    return arguments;
  }

  Outcome outcome;
  uint32_t pause = 0;
  std::atomic<int> active{0};
  std::atomic<int> mostActive{0};
  std::mutex guard;
  std::vector<int32_t> arguments;
  std::vector<PemuException> received;
};

TEST(CallThread, ExceptionsOfTheWorkGoBackToTheTarget) {
  struct {
    Outcome outcome;
    std::optional<PemuException> expected;
  } const cases[] = {
      {Outcome::Returns, std::nullopt},
      {Outcome::ThrowsPemu, PemuException(std::string(errorWarning), std::string(badUserInput), "disk full")},
      {Outcome::ThrowsStd,
       PemuException(std::string(errorStop), std::string(unknownSystemExceptionType), "CallThread::execute()")},
      {Outcome::ThrowsInt,
       PemuException(std::string(errorStop), std::string(unknownSystemExceptionType), "CallThread::execute()")},
  };
  for (const auto& c : cases) {
    RecordingTarget target(c.outcome);
    {
      // The inner scope ends the thread before the results are read, and the target, declared
      // outside it, outlives the worker that uses it.
      CallThread thread(&target, 42);
      ASSERT_TRUE(thread.run());
    }
    EXPECT_EQ(target.takeArguments(), std::vector<int32_t>{42});
    if (!c.expected) {
      EXPECT_TRUE(target.received.empty());
      continue;
    }
    ASSERT_EQ(target.received.size(), 1u);
    const PemuException& got = target.received.front();
    EXPECT_EQ(got.getMessage(), c.expected->getMessage());
    EXPECT_EQ(got.getCategory(), c.expected->getCategory());
    EXPECT_EQ(got.getSeverity(), c.expected->getSeverity());
  }
}

TEST(CallThread, RunsNeverOverlapAndDestructionWaits) {
  RecordingTarget target;
  target.pause = 20;
  {
    CallThread thread(&target, 1);
    // run() is called again while the run before it may still be in its 20 ms pause, and it must
    // report success each time.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(thread.run());
  }
  // Every run had finished when the CallThread went, and no two ran at once.
  EXPECT_EQ(target.takeArguments(), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(target.active, 0);
  EXPECT_EQ(target.mostActive, 1);
}

TEST(CallThread, StartTakesNewTargetAndArgument) {
  RecordingTarget first;
  RecordingTarget second;
  first.pause = 20;
  CallThread thread(&first, 1);
  ASSERT_TRUE(thread.run());
  // The first run may still be pausing here. It has to keep target and argument 1, while the new
  // pair applies to the second run only.
  ASSERT_TRUE(thread.start(&second, 2));
  thread.join();
  EXPECT_EQ(first.takeArguments(), std::vector<int32_t>{1});
  EXPECT_EQ(second.takeArguments(), std::vector<int32_t>{2});
  thread.join();  // nothing left to wait for

  auto mutex = thread.newMutex();
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(mutex->wait(), WaitResult::WAIT_OBJECT_0);
  mutex->release();
}

}  // namespace
