/*
 * Runs the target on a std::thread that reads target and argument from this object. Every path
 * that replaces or destroys the thread joins it first, so calling these from the target's own run
 * would make the thread wait for itself.
 */
#include "call_thread.h"

#include <string>
#include <system_error>

CallThread::CallThread(ThreadTarget* target, int32_t argument) : target_(target), argument_(argument) {}

CallThread::~CallThread() { join(); }

bool CallThread::start(ThreadTarget* newTarget, int32_t newArgument) {
  // Must come before the assignments, because the old thread may still be reading both members.
  join();
  target_ = newTarget;
  argument_ = newArgument;
  return run();
}

bool CallThread::run() {
  join();
  try {
    thread_ = std::thread([this] { execute(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

std::unique_ptr<Win32Semaphore> CallThread::newMutex() { return std::make_unique<Win32Semaphore>(); }

void CallThread::join() {
  if (thread_.joinable()) thread_.join();
}

void CallThread::execute() {
  try {
    try {
      target_->run(argument_);
    } catch (const PemuException& exception) {
      target_->onException(exception);
    } catch (...) {
      target_->onException(
          PemuException(std::string(errorStop), std::string(unknownSystemExceptionType), "CallThread::execute()"));
    }
  } catch (...) {
    // An exception out of onException has nowhere left to go; letting it leave the thread would end the process.
  }
}
