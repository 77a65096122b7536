#include <gtest/gtest.h>

#include <vector>

#include "service_message_interchange/request_coordinator.h"
#include "tests/support/log_capture.h"

namespace tavrel::service_message_interchange::internals {
namespace {

using Header = zarn::protocols::pb::Header;
using namespace std::chrono_literals;

class ManualClock : public fundamentals::SteadyClock {
public:
  time_point now() const override { return now_; }
  void advance(std::chrono::nanoseconds by) { now_ += by; }

private:
  time_point now_{};
};

class Coordinator : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::startTestLogger(); }
  void SetUp() override {
    QObject::connect(&coordinator, &RequestCoordinator::requestTimedOut,
                     [this](SequenceNumberType oseq) { timedOut.push_back(oseq); });
  }

  static Header response(std::uint32_t rseq, Header::Code code = Header::OK) {
    Header header;
    header.set_sort(1);
    header.set_type(50);
    header.set_rseq(rseq);
    header.set_code(code);
    return header;
  }

  ManualClock clock;
  RequestCoordinator coordinator{clock};
  std::vector<SequenceNumberType> timedOut;
};

TEST_F(Coordinator, AcceptedResponseCompletesTheRequestAndFreesItsNumber) {
  int calls = 0;
  coordinator.addRequest(
      5,
      [&](const Header& header, const std::vector<char>& content) {
        ++calls;
        return header.code() == Header::OK && content.size() == 2;
      },
      1500);
  EXPECT_THROW(coordinator.addRequest(5, {}, 10), DuplicateRequestError);
  EXPECT_FALSE(coordinator.handleResponse(response(5, Header::ACCEPTED), {}));
  EXPECT_TRUE(coordinator.hasRequest(5));
  EXPECT_TRUE(coordinator.handleResponse(response(5), {'o', 'k'}));
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(coordinator.hasRequest(5));
  EXPECT_THROW(coordinator.handleResponse(response(5), {}), NoMatchingRequestError);
  EXPECT_NO_THROW(coordinator.addRequest(
      5, [](auto&, auto&) { return true; }, 10));
}

TEST_F(Coordinator, RequestsExpireAtTheirTimeoutOnlyOnce) {
  coordinator.addRequest(
      1, [](auto&, auto&) { return false; }, 1500);
  coordinator.addRequest(
      2, [](auto&, auto&) { return false; }, 0);
  clock.advance(1499ms + 999us);
  coordinator.clearTimedOutRequests();
  EXPECT_TRUE(timedOut.empty());
  // A rejected response keeps the first time counter.
  EXPECT_FALSE(coordinator.handleResponse(response(1, Header::BAD_REQUEST), {}));
  clock.advance(1us);
  coordinator.clearTimedOutRequests();
  EXPECT_EQ(timedOut, std::vector<SequenceNumberType>{1});
  EXPECT_FALSE(coordinator.hasRequest(1));
  clock.advance(24h);
  coordinator.clearTimedOutRequests();
  EXPECT_EQ(timedOut.size(), 1u);
  EXPECT_TRUE(coordinator.hasRequest(2));
}

TEST_F(Coordinator, CallbackErrorsKeepTheRequestAndClearingReportsNothing) {
  coordinator.addRequest(
      3, [](auto&, auto&) -> bool { throw std::runtime_error("bad content"); }, 10);
  EXPECT_THROW(coordinator.handleResponse(response(3), {}), std::runtime_error);
  EXPECT_TRUE(coordinator.hasRequest(3));
  coordinator.clearRequests();
  coordinator.clearRequests();
  clock.advance(1s);
  coordinator.clearTimedOutRequests();
  EXPECT_FALSE(coordinator.hasRequest(3));
  EXPECT_TRUE(timedOut.empty());
}

}  // namespace
}  // namespace tavrel::service_message_interchange::internals
