#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Poco/Exception.h>

#include "error_handling/traced_error.h"
#include "fundamentals/retry.h"
#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::fundamentals {
namespace {

using service_library::Logger;
using ::testing::HasSubstr;
using ::testing::Not;

class Retry : public testing::Test {
protected:
  void SetUp() override {
    Logger::ChangeLogFile("Retry", folder_.string() + "/retry.log", "1.0", "today", {}, 7, 1, 1,
                          service_library::ConsoleChannelStream::NoConsole, false);
    Logger::Info("retry marker {}", ++marker_);
  }

  // The log lines written since this test started.
  std::string lines() const {
    const auto recent = Logger::GetRecentLogs();
    const auto position = recent.rfind("retry marker " + std::to_string(marker_));
    return position == std::string::npos ? std::string() : recent.substr(position);
  }

  static inline int marker_ = 0;
  test_support::TemporaryFolder folder_;
};

TEST_F(Retry, RepeatsWhileTheRetryErrorIsThrownAndPassesArguments) {
  int calls = 0;
  const auto result = retry<int, Poco::TimeoutException>(
      "Sum", 3,
      [&calls](int a, int b) {
        if (++calls < 3) throw Poco::TimeoutException("busy");
        return a + b;
      },
      2, 5);
  EXPECT_EQ(result, 7);
  EXPECT_EQ(calls, 3);
  EXPECT_THAT(lines(), HasSubstr("The function 'Sum' invocation failed. It has retried 0/3 times. Timeout: busy"));
  EXPECT_THAT(lines(), HasSubstr("It has retried 1/3 times."));
  EXPECT_THAT(lines(), Not(HasSubstr("It has retried 2/3 times.")));
}

TEST_F(Retry, GivesUpAfterTheRetriesWithTheLastError) {
  for (const std::uint8_t retries : {0, 2}) {
    int calls = 0;
    EXPECT_THROW((retry<void, Poco::TimeoutException>("Store", retries,
                                                      [&calls] {
                                                        ++calls;
                                                        throw Poco::TimeoutException("busy");
                                                      })),
                 Poco::TimeoutException);
    EXPECT_EQ(calls, retries + 1);
    EXPECT_THAT(lines(), HasSubstr(fmt::format("It has retried {0}/{0} times.", retries)));
  }
}

TEST_F(Retry, ATracedErrorIsRetriedOnlyWhenItsCauseIsTheRetryError) {
  int calls = 0;
  retry<void, Poco::TimeoutException>("Wrapped", 5, [&calls] {
    if (++calls == 1) throw error_handling::TracedError("Wrapped failure", Poco::TimeoutException("busy"));
  });
  EXPECT_EQ(calls, 2);
  EXPECT_THAT(lines(), HasSubstr("The function 'Wrapped' invocation failed. It has retried 0/5 times. "
                                 "Error Message: Wrapped failure"));

  calls = 0;
  EXPECT_THROW((retry<void, Poco::TimeoutException>("Other", 5,
                                                    [&calls] {
                                                      ++calls;
                                                      throw error_handling::TracedError("Disk gone");
                                                    })),
               error_handling::TracedError);
  EXPECT_EQ(calls, 1);
  EXPECT_THAT(lines(), HasSubstr("The function 'Other' invocation failed with a non-retry error. Will not retry. "
                                 "Error Message: Disk gone"));
}

TEST_F(Retry, OtherErrorsPassAtOnceUnlogged) {
  int calls = 0;
  EXPECT_THROW((retry<void, Poco::TimeoutException>("Plain", 5,
                                                    [&calls] {
                                                      ++calls;
                                                      throw std::logic_error("bad");
                                                    })),
               std::logic_error);
  EXPECT_EQ(calls, 1);
  EXPECT_THAT(lines(), Not(HasSubstr("'Plain'")));
}

}  // namespace
}  // namespace tavrel::fundamentals
