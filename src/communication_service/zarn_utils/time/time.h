#pragma once
// Points in time and durations of the communication service, both in microseconds, and their
// text forms: ISO 8601 (logs, JSON, protocol data), RFC 5322 (HTTP dates), RFC 3164 (syslog)
// and unit-suffixed durations ("500ms", "10 s", "2m") in configuration files.
//
//   zarn::Time time;
//   if (zarn::Time::ParseISO8601String("2024-05-01T10:20:30Z", time)) { ... }
//   time.ToISO8601WithFractionString();           // "2024-05-01T10:20:30+00:00"
//   zarn::TimeInterval window;
//   zarn::TimeInterval::Parse("500ms", window);   // 500000 us, prints "500 ms"
//
// Everything is UTC. Parsers return false and leave their output unchanged on bad text;
// formatting throws `RuntimeError` only for dates the calendar conversion cannot represent.

#include <compare>
#include <cstdint>
#include <string>

namespace zarn {

struct TimeHelper {
  static constexpr std::int64_t NUMBER_OF_MILLISECONDS_IN_ONE_SECOND = 1000;
  static constexpr std::int64_t NUMBER_OF_MICROSECONDS_IN_ONE_MILLISECOND = 1000;
  static constexpr std::int64_t NUMBER_OF_MICROSECONDS_IN_ONE_SECOND = 1000000;
  static constexpr std::int64_t NUMBER_OF_MICROSECONDS_IN_ONE_MINUTE = 60000000;
};

class TimeInterval;

// Microseconds since 1970-01-01 00:00:00 UTC.
class Time {
public:
  constexpr Time() = default;
  constexpr explicit Time(std::uint64_t microseconds) : microseconds_(microseconds) {}

  constexpr std::uint64_t GetMicroseconds() const { return microseconds_; }
  constexpr auto operator<=>(const Time&) const = default;
  // The interval from `earlier` to this time; throws `RuntimeError` when `earlier` is later.
  TimeInterval operator-(const Time& earlier) const;

  // "YYYY-MM-DDThh:mm:ss", an optional six-digit fraction, then "Z", "+00", "+0000" or "+00:00"
  // (or "-" in place of "+"); any other offset fails.
  static bool ParseISO8601String(const std::string& text, Time& time);
  // Exactly "Wed, 01 May 2024 10:20:30 GMT".
  static bool ParseRFC5322String(const std::string& text, Time& time);

  // "2024-05-01T10:20:30+00:00", fraction dropped.
  std::string ToISO8601String() const;
  // As above with ".000123" before the zone when the time is not a whole second.
  std::string ToISO8601WithFractionString() const;
  // "Wed, 01 May 2024 10:20:30 GMT".
  std::string ToRFC5322String() const;
  // "May 01 10:20:30".
  std::string ToRFC3164String() const;

private:
  std::uint64_t microseconds_ = 0;
};

// A duration in microseconds.
class TimeInterval {
public:
  constexpr TimeInterval() = default;
  constexpr explicit TimeInterval(std::uint64_t microseconds) : microseconds_(microseconds) {}
  virtual ~TimeInterval() = default;
  TimeInterval(const TimeInterval&) = default;
  TimeInterval& operator=(const TimeInterval&) = default;

  constexpr std::uint64_t GetMicroseconds() const { return microseconds_; }
  bool operator==(const TimeInterval& other) const { return microseconds_ == other.microseconds_; }
  auto operator<=>(const TimeInterval& other) const { return microseconds_ <=> other.microseconds_; }

  // A whole number and its unit: "us", "ms", "s" or "m"; blanks may stand before the unit.
  static bool Parse(const std::string& text, TimeInterval& interval);
  // The largest exact unit: "0", "2 m", "90 s", "1500 ms", "1234 us".
  virtual std::string ToString() const;

private:
  std::uint64_t microseconds_ = 0;
};

}  // namespace zarn
