#include <gtest/gtest.h>

#include <string>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/time/time.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace {

using zarn::Time;
using zarn::TimeInterval;

using zarn::testing::kMay1st;

TEST(ZarnTime, Iso8601AcceptsOnlyZeroOffsets) {
  for (const char* text :
       {"2024-05-01T10:20:30Z", "2024-05-01T10:20:30+00:00", "2024-05-01T10:20:30-0000", "2024-05-01T10:20:30+00"}) {
    Time time;
    EXPECT_TRUE(Time::ParseISO8601String(text, time)) << text;
    EXPECT_EQ(time.GetMicroseconds(), kMay1st) << text;
  }
  for (const char* text :
       {"2024-05-01T10:20:30+01:00", "2024-05-01T10:20:30Zx", "2024-05-01T10:20:30.5Z", "2024-05-01T10:20:30",
        "2024-05-01 10:20:30Z", "2024-05-01T10:20:30.12345xZ", "2024-05-01T10:20:30+00:0"}) {
    Time time(7);
    EXPECT_FALSE(Time::ParseISO8601String(text, time)) << text;
    EXPECT_EQ(time.GetMicroseconds(), 7u) << text;
  }
}

TEST(ZarnTime, Iso8601FractionIsSixDigitsOfMicroseconds) {
  Time time;
  ASSERT_TRUE(Time::ParseISO8601String("2024-05-01T10:20:30.500000Z", time));
  EXPECT_EQ(time.GetMicroseconds(), kMay1st + 500000);
  ASSERT_TRUE(Time::ParseISO8601String("2024-05-01T10:20:30.000123+00:00", time));
  EXPECT_EQ(time.GetMicroseconds(), kMay1st + 123);
  EXPECT_EQ(time.ToISO8601WithFractionString(), "2024-05-01T10:20:30.000123+00:00");
  EXPECT_EQ(time.ToISO8601String(), "2024-05-01T10:20:30+00:00");
  EXPECT_EQ(Time(kMay1st).ToISO8601WithFractionString(), "2024-05-01T10:20:30+00:00");
}

TEST(ZarnTime, Rfc5322ParsesTheExactFormOnly) {
  Time time;
  ASSERT_TRUE(Time::ParseRFC5322String("Wed, 01 May 2024 10:20:30 GMT", time));
  EXPECT_EQ(time.GetMicroseconds(), kMay1st);
  EXPECT_EQ(time.ToRFC5322String(), "Wed, 01 May 2024 10:20:30 GMT");
  EXPECT_EQ(time.ToRFC3164String(), "May 01 10:20:30");
  for (const char* text : {"Wed, 01 May 2024 10:20:30 UTC", "Wed, 01 may 2024 10:20:30 GMT",
                           "Wed,  01 May 2024 10:20:30 GMT", "Xyz, 01 May 2024 10:20:30 GMT"}) {
    Time unchanged(9);
    EXPECT_FALSE(Time::ParseRFC5322String(text, unchanged)) << text;
    EXPECT_EQ(unchanged.GetMicroseconds(), 9u);
  }
}

TEST(ZarnTime, SubtractingALaterTimeThrows) {
  EXPECT_EQ((Time(kMay1st + 5) - Time(kMay1st)).GetMicroseconds(), 5u);
  EXPECT_EQ((Time(kMay1st) - Time(kMay1st)).GetMicroseconds(), 0u);
  try {
    (void)(Time(kMay1st) - Time(kMay1st + 1));
    ADD_FAILURE() << "no error";
  } catch (const zarn::RuntimeError& error) {
    EXPECT_STREQ(error.GetMsg(), "Minuend has to be greater or equal to subtrahend");
  }
}

TEST(ZarnTimeInterval, ParsesUnitsAndPrintsTheLargestExactOne) {
  struct Case {
    const char* text;
    std::uint64_t microseconds;
    const char* printed;
  };
  for (const Case& c : {Case{"500ms", 500000, "500 ms"}, Case{"2m", 120000000, "2 m"}, Case{"10 s", 10000000, "10 s"},
                        Case{"60s", 60000000, "1 m"}, Case{"90s", 90000000, "90 s"}, Case{"1500ms", 1500000, "1500 ms"},
                        Case{"1234us", 1234, "1234 us"}, Case{"0s", 0, "0"},
                        Case{"4294967295s", 4294967295000000ull, "4294967295 s"}}) {
    TimeInterval interval;
    ASSERT_TRUE(TimeInterval::Parse(c.text, interval)) << c.text;
    EXPECT_EQ(interval.GetMicroseconds(), c.microseconds) << c.text;
    EXPECT_EQ(interval.ToString(), c.printed) << c.text;
  }
  for (const char* text : {"1x", "s", "", " 5s", "5", "4294967296s", "-1s", "ms", "18446744073709551615ms", "1.5s"}) {
    TimeInterval interval(42);
    EXPECT_FALSE(TimeInterval::Parse(text, interval)) << text;
    EXPECT_EQ(interval.GetMicroseconds(), 42u) << text;
  }
  TimeInterval viaString;
  EXPECT_TRUE(zarn::String::Parse("3 m", viaString));
  EXPECT_EQ(viaString.GetMicroseconds(), 180000000u);
}

TEST(ZarnTimeProvider, AdvancesSteadilyFromTheSystemTimeAtStart) {
  const auto& provider = zarn::TimeProvider::GetInstance();
  EXPECT_EQ(&provider, &zarn::TimeProvider::GetInstance());
  const zarn::TimeProvider fresh;
  Time previous = fresh.GetTime();
  const auto system = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  EXPECT_LT(system - previous.GetMicroseconds(), 5000000u);
  for (int i = 0; i < 1000; ++i) {
    const Time now = fresh.GetTime();
    EXPECT_GE(now, previous);
    previous = now;
  }
}

}  // namespace
