#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/cdn_metrics.h"
#include "error_handling/traced_error.h"
#include "tests/support/thrown_message.h"

namespace tavrel::content_system {
namespace {

using namespace std::chrono_literals;
using fundamentals::nullopt;
using fundamentals::ProductId;

class SteppedClock : public fundamentals::SteadyClock {
public:
  time_point now() const override { return now_; }
  void advance(std::chrono::nanoseconds step) { now_ += step; }

private:
  time_point now_{std::chrono::seconds(1000)};
};

const ProductId product(std::string("1207658924"));

CdnMetrics::Build build(std::uint64_t id) {
  return {id, fundamentals::language::Language("en-US"), {{ProductId("7")}}};
}

std::string textOf(const auto& value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

TEST(CdnMetrics, RecordsRefuseKindsThatBreakTheirRules) {
  SteppedClock clock;
  const client_base::ExtrasId extra(product, "55");
  const client_base::ExtrasId otherExtra(ProductId("99"), "55");
  struct Case {
    DownloadType type;
    std::string productId;
    bool source;
    bool target;
    fundamentals::Optional<client_base::ExtrasId> goody;
    std::string message;
  };
  const std::vector<Case> cases{
      {DownloadType::Activation, "", true, false, nullopt, "An activation download cannot have a source build."},
      {DownloadType::Activation, "", false, true, nullopt, "An activation download cannot have a target build."},
      {DownloadType::Activation, "", false, false, extra, "An activation download cannot have a Goody ID."},
      {DownloadType::Goodies, product.str(), false, false, nullopt, "A goody download must have a Goody ID."},
      {DownloadType::Goodies, product.str(), false, true, extra, "A goody download cannot have a target build."},
      {DownloadType::Goodies, product.str(), false, false, otherExtra,
       "A goody's Product ID must match the CDN metrics Product ID."},
      {DownloadType::Update, product.str(), false, true, nullopt, "A(n) update download must have a source build."},
      {DownloadType::Update, product.str(), true, false, nullopt, "A(n) update download must have a target build."},
      {DownloadType::Install, "", false, true, nullopt, "A(n) install download must have a non-empty Product ID."},
      {DownloadType::Install, product.str(), false, true, extra, "A(n) install download cannot have a Goody ID."},
      {static_cast<DownloadType>(9), product.str(), false, false, nullopt, "Unknown download type supplied, 9."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.message, test_support::messageOf<error_handling::TracedError>([&] {
                CdnMetrics(clock, c.type, ProductId(c.productId),
                           c.source ? fundamentals::Optional<CdnMetrics::Build>(build(1)) : nullopt,
                           c.target ? fundamentals::Optional<CdnMetrics::Build>(build(2)) : nullopt, nullopt, 4,
                           c.goody);
              }));
  }
  const auto empty = CdnMetrics::empty(clock);
  EXPECT_EQ(DownloadType::Activation, empty.type());
  EXPECT_EQ("", empty.productId().str());
  EXPECT_EQ(0u, empty.threadCount());
  EXPECT_FALSE(empty.bandwidthLimit());
  EXPECT_NO_THROW(CdnMetrics::activation(clock, ProductId(), 1000, 2));
  EXPECT_EQ(DownloadType::Goodies, CdnMetrics::goody(clock, extra, nullopt, 2).type());
  EXPECT_EQ(DownloadType::Update, CdnMetrics::update(clock, product, build(1), build(2), nullopt, 2).type());
}

TEST(CdnMetrics, TheResultIsSetOnceAndFollowsItsReasonRules) {
  SteppedClock clock;
  struct Case {
    DownloadResult result;
    fundamentals::Optional<std::string> reason;
    std::string message;
  };
  for (const auto& c : std::vector<Case>{
           {DownloadResult::Failed, nullopt, "The result of the CDN metrics failure must have a failure reason."},
           {DownloadResult::Failed, "", "The result of the CDN metrics failure must have a failure reason."},
           {DownloadResult::Succeeded, "", "The result of the CDN metrics success cannot have a failure reason."},
           {DownloadResult::Unknown, nullopt, "Cannot set the result of the CDN metrics to unknown."},
       }) {
    auto metrics = CdnMetrics::install(clock, product, build(2), nullopt, 4);
    EXPECT_EQ(c.message,
              test_support::messageOf<error_handling::TracedError>([&] { metrics.setResult(c.result, c.reason); }));
    EXPECT_EQ(DownloadResult::Unknown, metrics.result().first);
  }
  auto metrics = CdnMetrics::install(clock, product, build(2), nullopt, 4);
  metrics.setResult(DownloadResult::Aborted, nullopt);
  EXPECT_EQ("Cannot reset the result of the CDN metrics.", test_support::messageOf<error_handling::TracedError>([&] {
              metrics.setResult(DownloadResult::Failed, std::string("late"));
            }));
  EXPECT_EQ(DownloadResult::Aborted, metrics.result().first);
}

TEST(CdnMetrics, CdnsAreAddedOnceAndReachedUnderTheLock) {
  SteppedClock clock;
  auto metrics = CdnMetrics::empty(clock);
  metrics.addCdn("edge-a", 10, 3, {1, 2});
  EXPECT_EQ("The CDN 'edge-a' has already been added.",
            test_support::messageOf<error_handling::TracedError>([&] { metrics.addCdn("edge-a", 1, 1, {}); }));
  EXPECT_EQ(10u, std::as_const(metrics)["edge-a"].priority());
  {
    auto locked = metrics["edge-a"];
    locked->addDownloaded(100);
    locked->addFailure(CdnFailure::Timeout, 7, nullopt);
  }
  EXPECT_EQ(100u, std::as_const(metrics)["edge-a"].fetchedBytes());
  EXPECT_EQ(7u, std::as_const(metrics)["edge-a"].failedBytes());
  EXPECT_THAT(test_support::messageOf<error_handling::TracedError>([&] { metrics["nowhere"]; }),
              testing::StartsWith("CDN metric access failure for 'nowhere'."));
  EXPECT_THAT(test_support::messageOf<error_handling::TracedError>([&] { std::as_const(metrics)["nowhere"]; }),
              testing::StartsWith("Constant CDN metric access failure for 'nowhere'."));
  EXPECT_TRUE(metrics.hasCdn("edge-a"));  // the lock was given back after the failure
}

// A CDN accrues paused time only for pauses that began while it downloaded.
TEST(CdnMetrics, PausesCountForTheDownloadAndForCdnsThatWereBusy) {
  SteppedClock clock;
  auto metrics = CdnMetrics::empty(clock);
  metrics.unpause();
  EXPECT_TRUE(metrics.pausedTime().starts().empty());
  metrics.addCdn("busy", 1, 1, {2});
  metrics.addCdn("idle", 1, 1, {2});
  metrics.start();
  metrics["busy"]->start();
  metrics.pause();
  clock.advance(2s);
  metrics["idle"]->start();
  clock.advance(1s);
  metrics.unpause();
  metrics.stop();
  EXPECT_FALSE(metrics.isPaused());
  EXPECT_EQ(3s, metrics.pausedTime().elapsed());
  EXPECT_EQ(3s, std::as_const(metrics)["busy"].pausedTime().elapsed());
  EXPECT_EQ(0s, std::as_const(metrics)["idle"].pausedTime().elapsed());
  EXPECT_FALSE(std::as_const(metrics)["busy"].downloadTime().isTracking());

  // The CDN's paused time takes no part in equality; the download's does.
  CdnMetrics copy(metrics);
  EXPECT_TRUE(copy == metrics);
  copy["busy"]->pause();
  EXPECT_TRUE(copy == metrics);
  copy.pause();
  EXPECT_TRUE(copy != metrics);
  copy.changedBandwidthLimit(copy.bandwidthLimit());
  EXPECT_TRUE(copy.isBandwidthLimitChanged());
}

TEST(CdnMetrics, TextFormsNameEveryFigure) {
  SteppedClock clock;
  auto metrics = CdnMetrics::update(clock, product, build(1), {2, nullopt, nullopt}, 4096, 4);
  metrics.addCdn("edge-a", 10, 3, {1, 2});
  metrics.start();
  {
    auto edge = metrics["edge-a"];
    edge->start();
    clock.advance(2500ms);
    edge->addDownloaded(300);
    edge->addFailure(CdnFailure::ErrorResponse, 5, http::HttpStatusCode::NotFound);
    edge->addFailure(CdnFailure::Timeout, 0, nullopt);
  }
  metrics.stop();
  metrics.setResult(DownloadResult::Failed, std::string("disk full"));
  EXPECT_EQ(
      "product ID=1207658924, source build=(ID=1, language='en-US', selected DLCs=[7]), target build=(ID=2, "
      "language='<NULL>', selected DLCs=<NULL>), goody ID=<NULL>, thread count=4, bandwidth limit=4 kb/s, is "
      "bandwidth limit changed=false, download time=2s, download result=failed, paused time=0s, failure reason=disk "
      "full, metrics={\"edge-a\": priority=10, max failure count=3, supported generations=[1, 2], fetched "
      "sub-chunks=1, fetched bytes=300, download time=2s, paused time=0 s, failures=[(error_response, 404 - Not "
      "Found), (timeout, <NULL>)], failed bytes=5}",
      textOf(metrics));
  EXPECT_EQ("Aborted", fundamentals::enum_traits::formatName(CdnFailure::Aborted));
  EXPECT_EQ("goodies", fundamentals::enum_traits::formatName(DownloadType::Goodies));
  try {
    fundamentals::enum_traits::formatName(static_cast<DownloadResult>(4));
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ("Unrecognised conversion of the strong enumeration type DownloadResult(4) to its weak type mapping.",
                 error.what());
  }
}

}  // namespace
}  // namespace tavrel::content_system
