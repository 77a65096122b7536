#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "fundamentals/chrono_algorithms.h"

namespace tavrel::fundamentals::chrono_algorithms {
namespace {

using namespace std::chrono_literals;

std::int64_t micros(EpochMicroseconds time) { return time.time_since_epoch().count(); }

TEST(Iso8601, ParsesZonesAndFractions) {
  EXPECT_EQ(micros(parseIso8601("2024-05-01T12:00:00Z")), 1714564800000000);
  EXPECT_EQ(micros(parseIso8601("2024-05-01T12:00:00.123Z")), 1714564800123000);
  EXPECT_EQ(micros(parseIso8601("2024-05-01T14:00:00+02:00")), 1714564800000000);
  EXPECT_EQ(micros(parseIso8601("1970-01-01T00:00:00Z")), 0);
}

TEST(Iso8601, TextsWithoutOffsetAreLocalTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(micros(parseIso8601("2024-05-01T12:00:00")), 1714564800000000);
  EXPECT_EQ(micros(parseIso8601("2024-05-01")), 1714521600000000);
}

TEST(Iso8601, RefusesTextsThatAreNotDates) {
  for (const std::string text : {"yesterday", "", "2024-13-01T00:00:00Z"}) {
    try {
      parseIso8601(text);
      FAIL() << text;
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message(), "Failed to parse ISO 8601 date: " + text);
    }
  }
}

TEST(Iso8601, WritesWholeSecondsInUtc) {
  EXPECT_EQ(asIso8601(EpochMicroseconds(1714564800123456us)), "2024-05-01T12:00:00Z");
  EXPECT_EQ(asIso8601(EpochMicroseconds(0us)), "1970-01-01T00:00:00Z");
  EXPECT_EQ(asIso8601(parseIso8601("2031-12-31T23:59:59.999Z")), "2031-12-31T23:59:59Z");
  const auto now = iso8601Now();
  EXPECT_EQ(now.size(), 20u);
  EXPECT_EQ(now.back(), 'Z');
}

TEST(EpochTimes, FloorToSteps) {
  EXPECT_EQ(floorEpochTimePoint(EpochTimePoint(3725s), 3600s), EpochTimePoint(3600s));
  EXPECT_EQ(floorEpochTimePoint(EpochTimePoint(7200s), 3600s), EpochTimePoint(7200s));
  const auto before = std::chrono::system_clock::now();
  const auto now = epochNow();
  EXPECT_LE(now, before + 1s);
  EXPECT_GE(now, std::chrono::time_point_cast<std::chrono::seconds>(before));
}

}  // namespace
}  // namespace tavrel::fundamentals::chrono_algorithms
