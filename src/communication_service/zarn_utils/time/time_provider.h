#pragma once
// The process-wide clock of the communication service: the wall-clock time read once at
// start-up, advanced by a steady clock, so the time it reports never jumps when the system
// clock is changed.
//
//   zarn::Time now = zarn::TimeProvider::GetInstance().GetTime();
//
// Components take an `ITimeProvider` so that tests can hand them a clock of their own.

#include <chrono>
#include <cstdint>

#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class ITimeProvider {
public:
  virtual ~ITimeProvider() = default;
  virtual Time GetTime() const = 0;
};

class TimeProvider : public ITimeProvider {
public:
  TimeProvider();
  // Created on first use, kept for the life of the process.
  static TimeProvider& GetInstance();
  Time GetTime() const override;

private:
  std::chrono::steady_clock::time_point steadyStart_;
  std::uint64_t systemStartMicroseconds_;
};

}  // namespace zarn
