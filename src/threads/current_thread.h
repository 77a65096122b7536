#pragma once
// The identity of a thread and the test whether it is the client's main (user-interface) thread.
//
// The test answers false until the start-up code has named the main thread and switched the
// test on; a `MainThreadCheckDisabler` switches it off for a scope.
//
//   CurrentThread::setMainThread(std::this_thread::get_id());
//   CurrentThread::enableMainThreadChecking();
//   if (CurrentThread().isMainThread()) Logger::Error("Blocking request on the main thread.");

#include <atomic>
#include <string>
#include <thread>

#include "fundamentals/scope_executor.h"

namespace tavrel::threads {

class CurrentThread {
public:
  // The calling thread.
  CurrentThread();
  explicit CurrentThread(const std::thread::id& id);

  std::thread::id id() const { return id_; }
  // Never throws; false while the test is switched off.
  bool isMainThread() const;

  // A later call replaces the main thread.
  static void setMainThread(std::thread::id id);
  static void enableMainThreadChecking();
  static void disableMainThreadChecking();

  static std::atomic<bool> isThreadCheckingEnabled_;

private:
  std::thread::id id_;
};

// Switches the main-thread test off for its scope and puts back the state it found, so that
// nested disablers keep the test off until the outermost one ends.
class MainThreadCheckDisabler {
public:
  explicit MainThreadCheckDisabler(std::string name);

private:
  bool wasEnabled_;
  fundamentals::ScopeExecutor restore_;
};

}  // namespace tavrel::threads
