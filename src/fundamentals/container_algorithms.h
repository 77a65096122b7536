#pragma once
// Algorithms over standard containers that the standard library spells at length.
//
//   const auto removed = container_algorithms::setDifference(storedTasks, currentTasks);
//   const auto changed = container_algorithms::mapDifference(oldSwitches, newSwitches, false);
//   auto next = container_algorithms::queuePop(pendingRequests);   // the top of a priority queue

#include <map>
#include <queue>
#include <unordered_set>
#include <utility>

namespace tavrel::fundamentals::container_algorithms {

[[noreturn]] void throwEmptyQueuePop();

// Moves the top element out and removes it; an empty queue throws `TracedError`.
template <typename T, typename Container, typename Compare>
T queuePop(std::priority_queue<T, Container, Compare>& queue) {
  if (queue.empty()) throwEmptyQueuePop();
  // The top is only read through a const reference; it is removed right after the move.
  T top = std::move(const_cast<T&>(queue.top()));
  queue.pop();
  return top;
}

// The elements of `a` that `b` does not contain, under `b`'s hash and equality; both stay unchanged.
template <typename T, typename Hash, typename Equal, typename Allocator>
std::unordered_set<T, Hash, Equal, Allocator> setDifference(const std::unordered_set<T, Hash, Equal, Allocator>& a,
                                                            const std::unordered_set<T, Hash, Equal, Allocator>& b) {
  std::unordered_set<T, Hash, Equal, Allocator> difference;
  for (const auto& element : a) {
    if (!b.contains(element)) difference.insert(element);
  }
  return difference;
}

// Every key whose key-and-value pair occurs in only one of `a` and `b`, with `b`'s value for it,
// or `fallback` when `b` lacks the key. Equal maps give an empty map.
template <typename Key, typename Value, typename Compare, typename Allocator>
std::map<Key, Value, Compare, Allocator> mapDifference(const std::map<Key, Value, Compare, Allocator>& a,
                                                       const std::map<Key, Value, Compare, Allocator>& b,
                                                       const Value& fallback) {
  std::map<Key, Value, Compare, Allocator> difference;
  for (const auto& [key, value] : a) {
    const auto found = b.find(key);
    if (found == b.end()) {
      difference.emplace(key, fallback);
    } else if (!(found->second == value)) {
      difference.emplace(key, found->second);
    }
  }
  for (const auto& [key, value] : b) {
    if (!a.contains(key)) difference.emplace(key, value);
  }
  return difference;
}

}  // namespace tavrel::fundamentals::container_algorithms
