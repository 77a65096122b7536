#pragma once
// A named worker thread that owns a first-in first-out queue of elements of type T.
//
// Any thread pushes elements with `emplace`; the worker takes them one by one (`processOne`) and,
// after each drain or after at most 100 ms without input, runs its batch step (`processData`).
// An exception escaping a pass is logged and reported, and the thread goes on.
//
// Stop a queue thread with `shutdown` and `join` before destroying it. The destructor stops and
// joins a worker that is still running, but by then the derived part is gone: a derived class
// whose steps use its own members calls `shutdown` and `join` in its own destructor.
//
//   class Cacher : public QueueThread<PieceBatch> {
//   public:
//     Cacher() : QueueThread("Cacher") {}
//     ~Cacher() override { shutdown(); join(); }
//   private:
//     void processOne(PieceBatch& batch) override { store(batch); }
//   };
//   Cacher cacher;
//   cacher.start();
//   cacher.emplace(std::move(batch));

#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "fundamentals/abort_signal.h"
#include "scheduling/concurrent_queue.h"
#include "threads/thread.h"

namespace tavrel::scheduling {

namespace internals {
// Logs the failure of a queue thread's `init` or of one of its passes and sends its reports.
void reportQueueThreadFailure(const std::string& threadName, const std::exception& error, bool duringInit);
// Logs that a queue thread was destroyed while its worker still ran.
void reportQueueThreadStillRunning(const std::string& threadName);
[[noreturn]] void throwQueueThreadAlreadyStarted(const std::string& threadName);
}  // namespace internals

template <typename T>
class QueueThread {
public:
  explicit QueueThread(std::string name) : name_(std::move(name)) {}
  QueueThread(const QueueThread&) = delete;
  QueueThread& operator=(const QueueThread&) = delete;

  virtual ~QueueThread() {
    if (thread_.joinable()) {
      internals::reportQueueThreadStillRunning(name_);
      stop_.signal(fundamentals::AbortReason::ClientShutdown);
      thread_.join();
    }
  }

  // Asks the worker to leave its loop after the current pass; does not wait.
  virtual void shutdown() { stop_.signal(fundamentals::AbortReason::ClientShutdown); }

  // Throws `error_handling::UndefinedBehaviorError` while an earlier worker has not been joined.
  void start() {
    if (thread_.joinable()) internals::throwQueueThreadAlreadyStarted(name_);
    thread_ = std::thread([this] { (*this)(); });
    threads::setThreadName(thread_, name_);
  }

  // Waits for the worker after `shutdown` and releases it; does nothing when none runs.
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  // Any thread.
  void emplace(T element) { queue_.emplace(std::move(element)); }

  const std::string& name() const { return name_; }

  // The thread body.
  void operator()() {
    try {
      init();
    } catch (const std::exception& error) {
      internals::reportQueueThreadFailure(name_, error, true);
    }
    while (!stop_) {
      try {
        processQueue(waitTime_);
        processData();
      } catch (const std::exception& error) {
        internals::reportQueueThreadFailure(name_, error, false);
      }
    }
  }

protected:
  virtual void processOne(T& element) = 0;

  // Takes what arrives within the wait time and then everything queued meanwhile; no lock is
  // held while an element is processed, and an element is destroyed after its `processOne`.
  virtual void processQueue(const std::chrono::milliseconds& waitTime) {
    auto element = queue_.tryPop(waitTime);
    while (element && !stop_) {
      processOne(*element);
      element.reset();
      if (stop_) return;
      element = queue_.tryPop();
    }
  }

  virtual void init() {}
  virtual void processData() {}

  bool isStopping() const { return static_cast<bool>(stop_); }

private:
  std::string name_;
  std::thread thread_;
  fundamentals::AbortSignal stop_;
  fundamentals::ConcurrentQueue<T> queue_;
  std::chrono::milliseconds waitTime_{100};
};

}  // namespace tavrel::scheduling
