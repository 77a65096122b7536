#pragma once
// A first-in first-out queue of log items with a fixed capacity. When it is full the oldest
// item makes room and is counted, so a flood of log lines cannot exhaust memory and the
// reader can say how many were lost.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace zarn::internals {

template <typename Item>
class BoundedLogQueue {
public:
  // 0: no limit.
  explicit BoundedLogQueue(std::size_t capacity) : capacity_(capacity) {}

  void Push(Item item) {
    if (capacity_ != 0 && items_.size() >= capacity_) {
      items_.pop_front();
      ++dropped_;
    }
    items_.push_back(std::move(item));
  }

  // Moves every item into `batch` and returns how many were dropped since the last take.
  std::uint64_t TakeAll(std::deque<Item>& batch) {
    batch = std::move(items_);
    items_.clear();
    const auto dropped = dropped_;
    dropped_ = 0;
    return dropped;
  }

  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  void clear() { items_.clear(); }

private:
  std::size_t capacity_;
  std::deque<Item> items_;
  std::uint64_t dropped_ = 0;
};

}  // namespace zarn::internals
