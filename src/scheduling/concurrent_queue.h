#pragma once
// A first-in first-out queue that any thread may push into and a worker may wait on.
//
// Elements may be move-only; the queue owns them, and elements left in it are destroyed with it.
//
//   fundamentals::ConcurrentQueue<std::unique_ptr<Action>> queue;
//   queue.emplace(action->clone());                             // any thread
//   if (auto next = queue.tryPop(std::chrono::milliseconds(100))) handle(**next);

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

#include "fundamentals/optional.h"

namespace tavrel::fundamentals {

template <typename T>
class ConcurrentQueue {
public:
  // Wakes one waiter.
  void emplace(T element) {
    {
      std::lock_guard lock(mutex_);
      elements_.push_back(std::move(element));
    }
    available_.notify_one();
  }

  // Waits until an element is there or the timeout has passed on the steady clock.
  Optional<T> tryPop(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!available_.wait_for(lock, timeout, [this] { return !elements_.empty(); })) return nullopt;
    return takeFront();
  }

  // Does not wait.
  Optional<T> tryPop() {
    std::lock_guard lock(mutex_);
    if (elements_.empty()) return nullopt;
    return takeFront();
  }

  bool empty() const {
    std::lock_guard lock(mutex_);
    return elements_.empty();
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return elements_.size();
  }

private:
  Optional<T> takeFront() {
    Optional<T> front(std::move(elements_.front()));
    elements_.pop_front();
    return front;
  }

  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::deque<T> elements_;
};

}  // namespace tavrel::fundamentals
