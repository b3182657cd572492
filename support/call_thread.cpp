#include "call_thread.h"

#include <string>
#include <system_error>

CallThread::CallThread(ThreadTarget* target, int32_t argument) : target(target), argument(argument) {}

CallThread::~CallThread() { join(); }

bool CallThread::start(ThreadTarget* newTarget, int32_t newArgument) {
  join();
  target = newTarget;
  argument = newArgument;
  return run();
}

bool CallThread::run() {
  join();
  try {
    thread = std::thread([this] { execute(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

std::unique_ptr<Win32Semaphore> CallThread::newMutex() { return std::make_unique<Win32Semaphore>(); }

void CallThread::join() {
  if (thread.joinable()) thread.join();
}

void CallThread::execute() {
  try {
    try {
      target->run(argument);
    } catch (const PemuException& exception) {
      target->onException(exception);
    } catch (...) {
      target->onException(
          PemuException(std::string(errorStop), std::string(unknownSystemExceptionType), "CallThread::execute()"));
    }
  } catch (...) {
    // An exception out of onException has nowhere left to go; letting it leave the thread would end the process.
  }
}
