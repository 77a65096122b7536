#pragma once
// Time values and the clock of the peer library: the communication service's microsecond
// `Time`, `TimeInterval` and process clock, except that the peer prints the RFC 3164 timestamp
// with the day padded by a blank, as that RFC writes it ("Nov  6 08:49:37"); and a checker that
// tells whether a regular call came late.
//
//   zarn_1_92_2::Time now = zarn_1_92_2::TimeProvider::GetInstance().GetTime();
//   zarn_1_92_2::TimeInterval every;
//   zarn_1_92_2::TimeInterval::Parse("250 ms", every);
//   zarn_1_92_2::CallFrequencyChecker checker(zarn_1_92_2::TimeInterval(1000000),
//   &zarn_1_92_2::TimeProvider::GetInstance()); if (!checker.Check()) logger.Warning("processing call came %s late",
//   checker.GetLastCallGap().ToString().c_str());
//
// Everything is UTC; parsers return false and leave their output unchanged on bad text.

#include <string>

#include "communication_service/zarn_utils/time/time.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn_1_92_2 {

using zarn::ITimeProvider;
using zarn::TimeHelper;
using zarn::TimeInterval;
using zarn::TimeProvider;

class Time : public zarn::Time {
public:
  using zarn::Time::Time;
  constexpr Time(const zarn::Time& time) : zarn::Time(time) {}

  // "Nov  6 08:49:37": month name, the day padded to two places with a blank, the time of day.
  std::string ToRFC3164String() const;
};

// Tells whether calls that should come at least every `threshold` do. Belongs to the thread
// that calls `Check`.
class CallFrequencyChecker {
public:
  CallFrequencyChecker(TimeInterval threshold, const ITimeProvider* timeProvider);

  // Records a call; false when it came more than the threshold after the previous one. The
  // first call, and a call that finds the clock earlier than the previous one, pass.
  bool Check();
  TimeInterval GetThereshold() const { return threshold_; }
  // The gap measured by the last check that measured one.
  TimeInterval GetLastCallGap() const { return lastCallGap_; }

private:
  TimeInterval threshold_;
  const ITimeProvider* timeProvider_;
  Time previousCall_;
  TimeInterval lastCallGap_;
};

}  // namespace zarn_1_92_2
