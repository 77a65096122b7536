#pragma once
// Values read about processes, kept per process id in a `SafeCache` of 256 entries; the least
// recently used entry is replaced first.
//
//   internal::ProcessCache<std::string> paths;
//   if (auto path = paths.find(pid, startTime)) return *path;
//   paths.insert(pid, startTime, readPath(pid));
//
// Each entry remembers the start time of the process it was read for, so a later process
// that reuses the id never gets it.

#include <cstdint>

#include "fundamentals/optional.h"
#include "fundamentals/safe_cache.h"
#include "process_launching/start_info.h"

namespace tavrel::process_launching::internal {

template <typename Value>
class ProcessCache {
public:
  fundamentals::Optional<Value> find(Pid pid, std::uint64_t startTime) {
    auto held = cache_.find(pid);
    if (!held) return {};
    if (held->startTime != startTime) {
      cache_.invalidate(pid);
      return {};
    }
    return std::move(held->value);
  }

  void insert(Pid pid, std::uint64_t startTime, Value value) {
    cache_.updateCacheLine(pid, Stamped{startTime, std::move(value)});
  }

  void invalidate(Pid pid) { cache_.invalidate(pid); }

private:
  struct Stamped {
    std::uint64_t startTime = 0;
    Value value{};
  };

  fundamentals::SafeCache<Pid, Stamped> cache_;
};

}  // namespace tavrel::process_launching::internal
