#include "threads/current_thread.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace tavrel::threads {

namespace {

struct MainThread {
  std::shared_mutex lock;
  std::optional<std::thread::id> id;
};

MainThread& mainThread() {
  static MainThread state;
  return state;
}

}  // namespace

std::atomic<bool> CurrentThread::isThreadCheckingEnabled_{false};

CurrentThread::CurrentThread() : id_(std::this_thread::get_id()) {}

CurrentThread::CurrentThread(const std::thread::id& id) : id_(id) {}

bool CurrentThread::isMainThread() const {
  if (!isThreadCheckingEnabled_.load()) return false;
  auto& state = mainThread();
  std::shared_lock lock(state.lock);
  return state.id.has_value() && *state.id == id_;
}

void CurrentThread::setMainThread(std::thread::id id) {
  auto& state = mainThread();
  std::unique_lock lock(state.lock);
  state.id = id;
}

void CurrentThread::enableMainThreadChecking() { isThreadCheckingEnabled_.store(true); }

void CurrentThread::disableMainThreadChecking() { isThreadCheckingEnabled_.store(false); }

MainThreadCheckDisabler::MainThreadCheckDisabler(std::string name)
    : wasEnabled_(CurrentThread::isThreadCheckingEnabled_.exchange(false)),
      restore_(std::move(name), [wasEnabled = wasEnabled_] {
        if (wasEnabled) CurrentThread::enableMainThreadChecking();
      }) {}

}  // namespace tavrel::threads
