#pragma once
// Values read about processes, kept per process for up to 256 processes; the least recently
// used entry is replaced first.
//
//   internal::ProcessCache<std::string> paths;
//   if (auto path = paths.find(pid, startTime)) return *path;
//   paths.insert(pid, startTime, readPath(pid));
//
// Each entry remembers the start time of the process it was read for, so a later process
// that reuses the id never gets it.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "fundamentals/optional.h"
#include "process_launching/start_info.h"

namespace tavrel::process_launching::internal {

template <typename Value>
class ProcessCache {
public:
  fundamentals::Optional<Value> find(Pid pid, std::uint64_t startTime) {
    const std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
      if (!entry.valid || entry.pid != pid) continue;
      if (entry.startTime != startTime) {
        entry.valid = false;
        entry.lastUse = {};
        return {};
      }
      entry.lastUse = std::chrono::steady_clock::now();
      return entry.value;
    }
    return {};
  }

  void insert(Pid pid, std::uint64_t startTime, Value value) {
    const std::lock_guard lock(mutex_);
    auto target = std::find_if(entries_.begin(), entries_.end(),
                               [pid](const Entry& entry) { return entry.valid && entry.pid == pid; });
    if (target == entries_.end()) {
      target = std::min_element(entries_.begin(), entries_.end(),
                                [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    }
    *target = Entry{pid, startTime, std::move(value), true, std::chrono::steady_clock::now()};
  }

  void invalidate(Pid pid) {
    const std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
      if (entry.pid == pid) {
        entry.valid = false;
        entry.lastUse = {};
      }
    }
  }

private:
  struct Entry {
    Pid pid = 0;
    std::uint64_t startTime = 0;
    Value value{};
    bool valid = false;
    std::chrono::steady_clock::time_point lastUse{};
  };

  std::mutex mutex_;
  std::array<Entry, 256> entries_{};
};

}  // namespace tavrel::process_launching::internal
