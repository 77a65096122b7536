#include "peer/zarn_utils/time/time.h"

#include <ctime>
#include <limits>

#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/string.h"

namespace zarn_1_92_2 {

std::string Time::ToRFC3164String() const {
  static constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::uint64_t seconds = GetMicroseconds() / TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND;
  const auto clock = static_cast<std::time_t>(seconds);
  std::tm fields{};
  if (seconds > static_cast<std::uint64_t>(std::numeric_limits<std::time_t>::max()) ||
      gmtime_r(&clock, &fields) == nullptr) {
    throw RuntimeError("Failed to serialize time: timeMicroseconds=%llu",
                       static_cast<unsigned long long>(GetMicroseconds()));
  }
  return String::Format("%s %2d %02d:%02d:%02d", kMonthNames[fields.tm_mon], fields.tm_mday, fields.tm_hour,
                        fields.tm_min, fields.tm_sec);
}

CallFrequencyChecker::CallFrequencyChecker(TimeInterval threshold, const ITimeProvider* timeProvider)
    : threshold_(threshold), timeProvider_(timeProvider) {}

bool CallFrequencyChecker::Check() {
  const Time now = timeProvider_->GetTime();
  bool inTime = true;
  if (previousCall_.GetMicroseconds() != 0 && now >= previousCall_) {
    lastCallGap_ = now - previousCall_;
    inTime = lastCallGap_ <= threshold_;
  }
  previousCall_ = now;
  return inTime;
}

}  // namespace zarn_1_92_2
