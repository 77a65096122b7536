#include <gtest/gtest.h>

#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/time/time.h"

namespace {

using zarn_1_92_2::Time;
using zarn_1_92_2::TimeInterval;

using zarn::testing::kSecond;

TEST(PeerTime, PrintsTheRfc3164DayPaddedWithABlank) {
  EXPECT_EQ(Time(784111777 * kSecond).ToRFC3164String(), "Nov  6 08:49:37");
  EXPECT_EQ(Time(1531650030 * kSecond + 5).ToRFC3164String(), "Jul 15 10:20:30");
}

TEST(PeerTime, KeepsTheServiceTextForms) {
  Time time;
  ASSERT_TRUE(Time::ParseISO8601String("2018-07-15T10:20:30.000001+00:00", time));
  EXPECT_EQ(time.GetMicroseconds(), 1531650030 * kSecond + 1);
  EXPECT_EQ(time.ToISO8601WithFractionString(), "2018-07-15T10:20:30.000001+00:00");
  EXPECT_FALSE(Time::ParseISO8601String("2018-07-15T10:20:30+01:00", time));
  ASSERT_TRUE(Time::ParseRFC5322String("Sun, 06 Nov 1994 08:49:37 GMT", time));
  EXPECT_EQ(time.ToRFC5322String(), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ((Time(3 * kSecond) - Time(kSecond)).GetMicroseconds(), 2 * kSecond);
  EXPECT_THROW(Time(kSecond) - Time(3 * kSecond), zarn_1_92_2::RuntimeError);
  TimeInterval interval;
  ASSERT_TRUE(TimeInterval::Parse("250 ms", interval));
  EXPECT_EQ(interval.ToString(), "250 ms");
}

TEST(PeerCallFrequencyChecker, FailsACallThatCameLaterThanTheThreshold) {
  zarn::testing::FakeTimeProvider clock;
  zarn_1_92_2::CallFrequencyChecker checker(TimeInterval(kSecond), &clock);
  EXPECT_TRUE(checker.Check());
  EXPECT_EQ(checker.GetLastCallGap().GetMicroseconds(), 0u);
  clock.AdvanceMilliseconds(500);
  EXPECT_TRUE(checker.Check());
  clock.AdvanceMilliseconds(1200);
  EXPECT_FALSE(checker.Check());
  EXPECT_EQ(checker.GetLastCallGap().GetMicroseconds(), 1200000u);
  clock.AdvanceMilliseconds(1000);
  EXPECT_TRUE(checker.Check());
  EXPECT_EQ(checker.GetThereshold().GetMicroseconds(), kSecond);
}

class SteppingClock : public zarn_1_92_2::ITimeProvider {
public:
  zarn::Time GetTime() const override { return zarn::Time(now); }
  std::uint64_t now = 10 * kSecond;
};

TEST(PeerCallFrequencyChecker, PassesWhenTheClockWentBack) {
  SteppingClock clock;
  zarn_1_92_2::CallFrequencyChecker checker(TimeInterval(kSecond), &clock);
  EXPECT_TRUE(checker.Check());
  clock.now = kSecond;
  EXPECT_TRUE(checker.Check());
  clock.now += 5 * kSecond;
  EXPECT_FALSE(checker.Check());
  EXPECT_EQ(checker.GetLastCallGap().GetMicroseconds(), 5 * kSecond);
}

}  // namespace
