#pragma once
// Binds an object to the first thread that uses it and refuses calls from any other thread.
//
// A refused call logs a critical line and throws `error_handling::UndefinedBehaviorError`;
// the guard stays bound to its owner for the rest of its life.
//
//   class PresenceController {
//     void processData() {
//       guard_.verifyThread("PresenceController::processData");
//       ...
//     }
//     threads::ThreadGuard guard_;
//   };
//
// `ThreadGuarded` keeps a value together with a guard bound to the thread that built it.
//
//   threads::ThreadGuarded<std::vector<int>> ids({1, 2});
//   ids.access("Registry::add").push_back(3);

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tavrel::threads {

class ThreadGuard {
public:
  // The first call binds the guard to the calling thread.
  void verifyThread(const std::string& callName);

private:
  std::mutex lock_;
  // Written once under the lock with release order, so a thread that sees it set sees the owner.
  std::atomic<bool> bound_{false};
  std::thread::id owner_;
};

template <typename T>
class ThreadGuarded {
public:
  explicit ThreadGuarded(T value) : value_(std::move(value)) {
    guard_.verifyThread("ThreadGuarded::ThreadGuarded(...)");
  }

  // Checks the calling thread, then gives the value.
  T& access(const std::string& callName) {
    guard_.verifyThread(callName);
    return value_;
  }

  ThreadGuard& guard() { return guard_; }

private:
  ThreadGuard guard_;
  T value_;
};

}  // namespace tavrel::threads
