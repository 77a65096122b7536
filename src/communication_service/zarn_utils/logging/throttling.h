#pragma once
// Throttling keeps the service's logs bounded: a checker counts entries in a sliding window and
// blocks once the count passes a start level, until it falls back to a lower stop level.
//
//   zarn::ThrottlingChecker checker(zarn::TimeInterval(1000000), 50, 45);   // 1 s, 50 up, 45 down
//   switch (checker.AddLogTimestamp(entry.time)) {
//     case 1: /* blocking starts */ break;
//     case -1: /* blocking stops */ break;
//   }
//
// A window is divided into 256 buckets, so it must be at least 256 microseconds long; shorter
// windows are refused with `InvalidArgumentError`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class JsonObject;

// Counts events in the last `window`, to the precision of one bucket.
class EventWindowCounter {
public:
  EventWindowCounter(TimeInterval window, std::size_t buckets);
  // Events older than the window are ignored; older ones inside it count in their own bucket.
  void Add(Time time);
  std::uint64_t GetTotal() const { return total_; }

private:
  std::vector<std::uint64_t> buckets_;
  TimeInterval bucketWidth_;
  std::uint64_t total_ = 0;
  std::uint64_t lastBucket_ = 0;
};

// One throttling rule as configured.
struct ThrottlingCheckerConfig {
  ThrottlingCheckerConfig() = default;
  ThrottlingCheckerConfig(TimeInterval checkingWindow, std::uint64_t startBlockingLevel,
                          std::uint64_t stopBlockingLevel, bool dryRun)
      : checkingWindow(checkingWindow),
        startBlockingLevel(startBlockingLevel),
        stopBlockingLevel(stopBlockingLevel),
        dryRun(dryRun) {}

  // Reads one configured rule: "checking_window" (a whole number with "us", "ms", "s" or "m",
  // at least 256 us), "start_blocking_level" and "stop_blocking_level" (unsigned 32-bit, stop
  // below start) and optional "dry_run". False when the rule is incomplete or refused; the
  // document's error message, or `refusal` for the checks the document does not make, says why.
  bool ReadFromJson(JsonObject& rule, std::string* refusal = nullptr);

  TimeInterval checkingWindow;
  std::uint64_t startBlockingLevel = 0;
  std::uint64_t stopBlockingLevel = 0;
  bool dryRun = false;
};

class ThrottlingChecker {
public:
  static constexpr std::size_t BUCKETS = 256;

  ThrottlingChecker(TimeInterval windowSize, std::uint64_t startThrottlingLevel, std::uint64_t stopThrottlingLevel);
  virtual ~ThrottlingChecker() = default;

  // 1 when blocking starts, -1 when it stops, 0 otherwise.
  int AddLogTimestamp(Time time);
  bool IsBlocking() const { return blocking_; }
  // "[windowSize=1 m, startThrottlingLevel=270, stopThrottlingLevel=245, blocking=0]".
  virtual std::string ToString() const;

private:
  TimeInterval windowSize_;
  std::uint64_t startThrottlingLevel_;
  std::uint64_t stopThrottlingLevel_;
  EventWindowCounter counter_;
  bool blocking_ = false;
};

}  // namespace zarn
