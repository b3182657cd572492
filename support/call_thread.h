#pragma once
// Runs one operation of a target object on a thread of its own and hands the target's uncaught exceptions back
// to it.

#include "support/exceptions.h"
#include "support/mutex.h"

#include <cstdint>
#include <memory>
#include <thread>

// The work a CallThread runs. onException receives what escaped run: the PemuException itself, or for anything
// else a PemuException with the message "CallThread::execute()".
class ThreadTarget {
 public:
  virtual ~ThreadTarget() = default;
  virtual void run(int32_t argument) = 0;
  virtual void onException(const PemuException& exception) = 0;
};

// Runs at most one thread at a time: each start waits for the thread started before it to end. Destruction
// waits for the running thread too, so a target that outlives its CallThread is never used afterwards.
class CallThread {
 public:
  CallThread(ThreadTarget* target, int32_t argument);
  ~CallThread();
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;

  // Waits for the previous thread, takes the new target and argument, then runs as `run` does.
  bool start(ThreadTarget* target, int32_t argument);
  // Waits for the previous thread, then starts a new one that calls the target's run with the argument.
  // False when the system refused a new thread; the target's run is then not called.
  bool run();
  // Waits until the thread started last has ended; returns at once when none runs.
  void join();
  // A new, unlocked mutex for the caller.
  std::unique_ptr<Win32Semaphore> newMutex();

 private:
  void execute();

  ThreadTarget* target_;
  int32_t argument_;
  std::thread thread_;
};
