#pragma once
// Small fixed-size caches: a fixed number of entries, the least recently used one replaced
// when a new key comes in (or, with `Replacement::FirstDescent`, a cheaper approximation of
// it); entries never expire by age. `FastCache` is for one thread, `SafeCache` puts each lookup
// or change under one mutex.
//
//   SafeCache<Pid, std::string> paths;            // 256 entries
//   paths.updateCacheLine(pid, "/usr/bin/game");
//   if (auto path = paths.find(pid)) use(*path);  // looked up and copied in one step
//   paths[pid];                                   // throws `TracedError` when missing

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <mutex>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/optional.h"

namespace tavrel::fundamentals {

namespace cache_strategy {

// Which entry a new key takes.
enum class Replacement {
  // The entry used longest ago (unused ones first, in order).
  OldestEntry,
  // The first entry, counting from the second, used before the entry just before it; else entry
  // 0. While entries are filled and replaced in turn this is the one used longest ago, but an
  // entry read meanwhile moves the choice to the entry after it.
  FirstDescent,
};

// Entries are searched linearly; each keeps the time it was last used on the steady clock.
template <typename Key, typename Value, std::size_t Size, Replacement replacement = Replacement::OldestEntry>
class Lru {
public:
  // The value held for `key`, or null; a hit counts as a use.
  Value* find(const Key& key) {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&key](const Entry& candidate) { return candidate.valid && candidate.key == key; });
    if (entry == entries_.end()) return nullptr;
    entry->lastUse = std::chrono::steady_clock::now();
    return &entry->value;
  }

  Value& operator[](const Key& key) {
    if (auto* value = find(key)) return *value;
    throw error_handling::TracedError(fmt::format("Cache miss on the key '{}'.", key));
  }

  // Replaces the value of `key`, else takes the entry the replacement rule chooses.
  void updateCacheLine(const Key& key, Value value) {
    auto entry = std::find_if(entries_.begin(), entries_.end(),
                              [&key](const Entry& candidate) { return candidate.valid && candidate.key == key; });
    if (entry == entries_.end()) entry = replacedEntry();
    entry->key = key;
    entry->value = std::move(value);
    entry->valid = true;
    entry->lastUse = std::chrono::steady_clock::now();
  }

  void invalidate(const Key& key) {
    for (auto& entry : entries_) {
      if (entry.valid && entry.key == key) {
        entry.valid = false;
        entry.lastUse = {};
      }
    }
  }

private:
  struct Entry {
    Key key{};
    Value value{};
    bool valid = false;
    std::chrono::steady_clock::time_point lastUse{};
  };

  auto replacedEntry() {
    if constexpr (replacement == Replacement::FirstDescent) {
      const auto descent = std::adjacent_find(entries_.begin(), entries_.end(),
                                              [](const Entry& a, const Entry& b) { return b.lastUse < a.lastUse; });
      return descent == entries_.end() ? entries_.begin() : std::next(descent);
    } else {
      return std::min_element(entries_.begin(), entries_.end(),
                              [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    }
  }

  std::array<Entry, Size> entries_{};
};

}  // namespace cache_strategy

template <typename Key, typename Value, std::size_t Size = 256,
          cache_strategy::Replacement replacement = cache_strategy::Replacement::OldestEntry>
using FastCache = cache_strategy::Lru<Key, Value, Size, replacement>;

template <typename Key, typename Value, std::size_t Size = 256,
          cache_strategy::Replacement replacement = cache_strategy::Replacement::OldestEntry>
class SafeCache {
public:
  Optional<Value> find(const Key& key) {
    const std::lock_guard lock(mutex_);
    if (const auto* value = cache_.find(key)) return *value;
    return {};
  }

  // A copy of the value; throws `TracedError` "Cache miss on the key '...'." when missing.
  Value operator[](const Key& key) {
    const std::lock_guard lock(mutex_);
    return cache_[key];
  }

  void updateCacheLine(const Key& key, Value value) {
    const std::lock_guard lock(mutex_);
    cache_.updateCacheLine(key, std::move(value));
  }

  void invalidate(const Key& key) {
    const std::lock_guard lock(mutex_);
    cache_.invalidate(key);
  }

private:
  std::mutex mutex_;
  FastCache<Key, Value, Size, replacement> cache_;
};

}  // namespace tavrel::fundamentals
