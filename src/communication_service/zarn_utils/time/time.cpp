#include "communication_service/zarn_utils/time/time.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr auto kMicrosecondsPerSecond = static_cast<std::uint64_t>(TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);

int IndexOfName(const char* name, const char* const* names, int count) {
  for (int index = 0; index < count; ++index) {
    if (std::strcmp(name, names[index]) == 0) return index;
  }
  return -1;
}

std::tm BreakDown(std::uint64_t microseconds) {
  const auto seconds = static_cast<std::time_t>(microseconds / kMicrosecondsPerSecond);
  std::tm fields{};
  if (microseconds / kMicrosecondsPerSecond > static_cast<std::uint64_t>(std::numeric_limits<std::time_t>::max()) ||
      gmtime_r(&seconds, &fields) == nullptr) {
    throw RuntimeError("Failed to serialize time: timeMicroseconds=%llu",
                       static_cast<unsigned long long>(microseconds));
  }
  return fields;
}

std::time_t UtcSeconds(int year, int month, int day, int hours, int minutes, int seconds) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hours;
  fields.tm_min = minutes;
  fields.tm_sec = seconds;
  return timegm(&fields);
}

// The zone after the date and time: "Z", or a zero offset "+00", "+0000" or "+00:00".
bool IsUtcZone(const char* zone) {
  if (std::strcmp(zone, "Z") == 0) return true;
  if (zone[0] != '+' && zone[0] != '-') return false;
  if (std::strncmp(zone + 1, "00", 2) != 0) return false;
  const char* rest = zone + 3;
  return *rest == '\0' || std::strcmp(rest, "00") == 0 || std::strcmp(rest, ":00") == 0;
}

bool ReadDecimal(const std::string& digits, std::uint64_t limit, std::uint64_t& value) {
  if (digits.empty()) return false;
  std::uint64_t result = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    const auto next = static_cast<std::uint64_t>(digit - '0');
    if (result > (limit - next) / 10) return false;
    result = result * 10 + next;
  }
  value = result;
  return true;
}

}  // namespace

bool Time::ParseISO8601String(const std::string& text, Time& time) {
  if (text.size() < 20) return false;
  int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  if (std::sscanf(text.c_str(), "%04d-%02d-%02dT%02d:%02d:%02d", &year, &month, &day, &hours, &minutes, &seconds) !=
      6) {
    return false;
  }
  std::uint64_t fraction = 0;
  std::size_t zoneStart = 19;
  if (text[19] == '.') {
    if (text.size() < 27 || !ReadDecimal(text.substr(20, 6), 999999, fraction)) return false;
    zoneStart = 26;
  }
  if (!IsUtcZone(text.c_str() + zoneStart)) return false;
  const auto utc = UtcSeconds(year, month, day, hours, minutes, seconds);
  time = Time(static_cast<std::uint64_t>(utc) * kMicrosecondsPerSecond + fraction);
  return true;
}

bool Time::ParseRFC5322String(const std::string& text, Time& time) {
  if (text.size() != 29) return false;
  char dayName[4] = {}, monthName[4] = {}, zone[4] = {};
  int day = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
  if (std::sscanf(text.c_str(), "%3s, %02d %3s %04d %02d:%02d:%02d %3s", dayName, &day, monthName, &year, &hours,
                  &minutes, &seconds, zone) != 8) {
    return false;
  }
  const int month = IndexOfName(monthName, kMonthNames, 12);
  if (std::strcmp(zone, "GMT") != 0 || IndexOfName(dayName, kDayNames, 7) < 0 || month < 0) return false;
  const auto utc = static_cast<std::uint32_t>(UtcSeconds(year, month + 1, day, hours, minutes, seconds));
  time = Time(static_cast<std::uint64_t>(utc) * kMicrosecondsPerSecond);
  return true;
}

std::string Time::ToISO8601String() const {
  const std::tm fields = BreakDown(microseconds_);
  return String::Format("%04d-%02d-%02dT%02d:%02d:%02d+00:00", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                        fields.tm_hour, fields.tm_min, fields.tm_sec);
}

std::string Time::ToISO8601WithFractionString() const {
  const auto fraction = static_cast<unsigned long>(microseconds_ % kMicrosecondsPerSecond);
  if (fraction == 0) return ToISO8601String();
  const std::tm fields = BreakDown(microseconds_);
  return String::Format("%04d-%02d-%02dT%02d:%02d:%02d.%06lu+00:00", fields.tm_year + 1900, fields.tm_mon + 1,
                        fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, fraction);
}

std::string Time::ToRFC5322String() const {
  const std::tm fields = BreakDown(microseconds_);
  return String::Format("%3s, %02d %3s %04d %02d:%02d:%02d %3s", kDayNames[fields.tm_wday], fields.tm_mday,
                        kMonthNames[fields.tm_mon], fields.tm_year + 1900, fields.tm_hour, fields.tm_min, fields.tm_sec,
                        "GMT");
}

std::string Time::ToRFC3164String() const {
  const std::tm fields = BreakDown(microseconds_);
  return String::Format("%3s %02d %02d:%02d:%02d", kMonthNames[fields.tm_mon], fields.tm_mday, fields.tm_hour,
                        fields.tm_min, fields.tm_sec);
}

TimeInterval Time::operator-(const Time& earlier) const {
  if (earlier.microseconds_ > microseconds_) throw RuntimeError("Minuend has to be greater or equal to subtrahend");
  return TimeInterval(microseconds_ - earlier.microseconds_);
}

bool TimeInterval::Parse(const std::string& text, TimeInterval& interval) {
  if (text.size() < 2) return false;
  const char unit = text.back();
  const char beforeUnit = text[text.size() - 2];
  std::uint64_t factor = 0;
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  std::size_t unitLength = 1;
  if (unit == 's' && beforeUnit == 'u') {
    factor = 1;
    unitLength = 2;
  } else if (unit == 's' && beforeUnit == 'm') {
    factor = TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_MILLISECOND;
    unitLength = 2;
  } else if (unit == 's') {
    factor = kMicrosecondsPerSecond;
    limit = std::numeric_limits<std::uint32_t>::max();
  } else if (unit == 'm') {
    factor = TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_MINUTE;
    limit = std::numeric_limits<std::uint32_t>::max();
  } else {
    return false;
  }
  const auto number = String::TrimRight(text.substr(0, text.size() - unitLength));
  std::uint64_t count = 0;
  if (!ReadDecimal(number, limit, count)) return false;
  if (count > std::numeric_limits<std::uint64_t>::max() / factor) return false;
  interval = TimeInterval(count * factor);
  return true;
}

std::string TimeInterval::ToString() const {
  const auto value = static_cast<unsigned long long>(microseconds_);
  constexpr auto perMinute = static_cast<unsigned long long>(TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_MINUTE);
  constexpr auto perSecond = static_cast<unsigned long long>(TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);
  constexpr auto perMillisecond =
      static_cast<unsigned long long>(TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_MILLISECOND);
  if (value == 0) return "0";
  if (value % perMinute == 0) return String::Format("%llu m", value / perMinute);
  if (value % perSecond != 0) {
    if (value % perMillisecond == 0) return String::Format("%llu ms", value / perMillisecond);
    return String::Format("%llu us", value);
  }
  return String::Format("%llu s", value / perSecond);
}

bool String::Parse(const std::string& text, TimeInterval& output) { return TimeInterval::Parse(text, output); }

}  // namespace zarn
