#pragma once
// Algorithms over standard containers that the standard library spells at length.
//
//   const auto removed = container_algorithms::setDifference(storedTasks, currentTasks);

#include <unordered_set>

namespace tavrel::fundamentals::container_algorithms {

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

}  // namespace tavrel::fundamentals::container_algorithms
