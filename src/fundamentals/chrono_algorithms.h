#pragma once
// Time helpers of the client: whole-second epoch times and ISO-8601 texts in UTC.
//
//   auto when = chrono_algorithms::parseIso8601("2024-05-01T12:00:00.250Z");
//   chrono_algorithms::asIso8601(when);                                   // "2024-05-01T12:00:00Z"
//   chrono_algorithms::floorEpochTimePoint(chrono_algorithms::epochNow(), std::chrono::hours(1));

#include <chrono>
#include <string>
#include <string_view>

namespace tavrel::fundamentals::chrono_algorithms {

using EpochTimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>;
using EpochMicroseconds = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// The current system time in whole seconds, truncated.
EpochTimePoint epochNow();

// time - (time mod step); the step must be positive.
EpochTimePoint floorEpochTimePoint(EpochTimePoint time, std::chrono::seconds step);

// A text without an offset is local time; "Z" and offsets such as "+02:00" are honoured; a date
// alone is midnight. Precision is milliseconds. Throws `error_handling::TracedError` for a text
// that is not an ISO-8601 date.
EpochMicroseconds parseIso8601(std::string_view text);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC; fractions of a second are dropped.
std::string asIso8601(EpochMicroseconds time);

std::string iso8601Now();

}  // namespace tavrel::fundamentals::chrono_algorithms
