#pragma once
// Thrown when a bounded wait (`waitWhile`, `waitUntil`) runs out of time.
//
//   try { waitUntil(isReady, clock, 50ms, 5s); } catch (const TimeoutError&) { giveUp(); }

#include <string>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {

class TimeoutError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

}  // namespace tavrel::fundamentals
