#include "communication_service/zarn_utils/logging/throttling.h"

#include <algorithm>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

TimeInterval BucketWidth(TimeInterval window, std::size_t buckets) {
  const std::uint64_t width = buckets == 0 ? 0 : window.GetMicroseconds() / buckets;
  if (width == 0) {
    throw InvalidArgumentError("Throttling window too short: window=%s, buckets=%zu", window.ToString().c_str(),
                               buckets);
  }
  return TimeInterval(width);
}

}  // namespace

EventWindowCounter::EventWindowCounter(TimeInterval window, std::size_t buckets)
    : buckets_(buckets, 0), bucketWidth_(BucketWidth(window, buckets)) {}

void EventWindowCounter::Add(Time time) {
  const std::uint64_t count = buckets_.size();
  const std::uint64_t bucket = time.GetMicroseconds() / bucketWidth_.GetMicroseconds();
  // The window holds the buckets lastBucket - count + 1 to lastBucket.
  if (bucket + count <= lastBucket_) return;
  if (bucket > lastBucket_) {
    if (bucket < lastBucket_ + count) {
      for (std::uint64_t stale = lastBucket_ + 1; stale <= bucket; ++stale) {
        total_ -= buckets_[stale % count];
        buckets_[stale % count] = 0;
      }
    } else {
      std::fill(buckets_.begin(), buckets_.end(), 0);
      total_ = 0;
    }
    lastBucket_ = bucket;
  }
  ++buckets_[bucket % count];
  ++total_;
}

bool ThrottlingCheckerConfig::ReadFromJson(JsonObject& rule, std::string* refusal) {
  TimeInterval window;
  std::uint32_t start = 0;
  std::uint32_t stop = 0;
  bool dry = false;
  if (!rule.Get("checking_window", window, &TimeInterval::Parse, true) ||
      !rule.Get("start_blocking_level", start, true) || !rule.Get("stop_blocking_level", stop, true) ||
      !rule.Get("dry_run", dry, false)) {
    if (refusal != nullptr) *refusal = rule.GetErrorMessage();
    return false;
  }
  std::string reason;
  if (window.GetMicroseconds() < ThrottlingChecker::BUCKETS) {
    reason = String::Format("Throttling rule refused: checking_window=%s is shorter than %zu us",
                            window.ToString().c_str(), ThrottlingChecker::BUCKETS);
  } else if (stop >= start) {
    reason = String::Format("Throttling rule refused: stop_blocking_level=%u is not below start_blocking_level=%u",
                            stop, start);
  }
  if (!reason.empty()) {
    if (refusal != nullptr) *refusal = reason;
    return false;
  }
  *this = ThrottlingCheckerConfig(window, start, stop, dry);
  return true;
}

ThrottlingChecker::ThrottlingChecker(TimeInterval windowSize, std::uint64_t startThrottlingLevel,
                                     std::uint64_t stopThrottlingLevel)
    : windowSize_(windowSize),
      startThrottlingLevel_(startThrottlingLevel),
      stopThrottlingLevel_(stopThrottlingLevel),
      counter_(windowSize, BUCKETS) {}

int ThrottlingChecker::AddLogTimestamp(Time time) {
  counter_.Add(time);
  if (blocking_) {
    if (counter_.GetTotal() > stopThrottlingLevel_) return 0;
    blocking_ = false;
    return -1;
  }
  if (counter_.GetTotal() <= startThrottlingLevel_) return 0;
  blocking_ = true;
  return 1;
}

std::string ThrottlingChecker::ToString() const {
  return String::Format("[windowSize=%s, startThrottlingLevel=%llu, stopThrottlingLevel=%llu, blocking=%d]",
                        windowSize_.ToString().c_str(), static_cast<unsigned long long>(startThrottlingLevel_),
                        static_cast<unsigned long long>(stopThrottlingLevel_), blocking_ ? 1 : 0);
}

}  // namespace zarn
