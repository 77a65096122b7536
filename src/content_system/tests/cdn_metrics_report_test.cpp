#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <Poco/JSON/Object.h>

#include "content_system/cdn_metrics.h"
#include "content_system/cdn_metrics_report.h"

namespace tavrel::content_system::internals {
namespace {

using namespace std::chrono_literals;
using fundamentals::nullopt;
using fundamentals::ProductId;

class ReportClock : public fundamentals::SteadyClock {
public:
  time_point now() const override { return now_; }
  void advance(std::chrono::nanoseconds step) { now_ += step; }

private:
  time_point now_{std::chrono::seconds(50)};
};

std::string compact(const Poco::Dynamic::Var& value) {
  std::ostringstream text;
  if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
    value.extract<Poco::JSON::Object::Ptr>()->stringify(text);
  } else if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
    value.extract<Poco::JSON::Array::Ptr>()->stringify(text);
  } else {
    text << value.toString();
  }
  return text.str();
}

TEST(CdnMetricsReportTest, UpdateReportCarriesBuildsSettingsResultAndPerCdnFigures) {
  ReportClock clock;
  auto metrics =
      CdnMetrics::update(clock, ProductId(std::string("12")), {4, fundamentals::language::Language("en-US"), {{}}},
                         {5, nullopt, {{ProductId(std::string("13"))}}}, 1000, 6);
  metrics.addCdn("b-cdn", 5, 3, {2});
  metrics.addCdn("a-cdn", 1, 2, {1, 2});
  metrics.start();
  {
    auto cdn = metrics["b-cdn"];
    cdn->start();
    cdn->addDownloaded(100);
    cdn->addDownloaded(50);
    cdn->addFailure(CdnFailure::ErrorResponse, 7, static_cast<http::HttpStatusCode>(500));
    cdn->addFailure(CdnFailure::ErrorResponse, 7, static_cast<http::HttpStatusCode>(404));
    cdn->addFailure(CdnFailure::ErrorResponse, 1, nullopt);
    cdn->addFailure(CdnFailure::Timeout, 0, nullopt);
  }
  clock.advance(1500ms);
  metrics.stop();
  metrics.changedBandwidthLimit(nullopt);
  metrics.setResult(DownloadResult::Aborted, std::string("user left"));

  const auto report = cdnMetricsData(metrics);
  EXPECT_EQ("zarn", report.getValue<std::string>("platform"));
  EXPECT_EQ("zarn_12", report.getValue<std::string>("release_key"));
  EXPECT_EQ(R"({"build_id":"4","dlcs":[],"language":"en-US"})", compact(report.get("source_build")));
  EXPECT_EQ(R"({"build_id":"5","dlcs":["zarn_13"]})", compact(report.get("target_build")));
  EXPECT_FALSE(report.has("goodie_id"));
  EXPECT_EQ("update", report.getValue<std::string>("download_type"));
  EXPECT_EQ(R"({"bandwidth_limit_type":"changed","thread_count":6})", compact(report.get("download_settings")));
  EXPECT_EQ(R"({"failure_reason":"user left","result":"aborted"})", compact(report.get("download_status")));
  EXPECT_DOUBLE_EQ(1.5, report.getValue<double>("download_time_seconds"));

  const auto cdnInfo = report.getObject("cdn_info");
  const std::string failures =
      R"({"count":4,"items":[{"count":1,"type":"timeout"},{"count":1,"type":"error_response"},)"
      R"({"count":1,"response_code":"404","type":"error_response"},)"
      R"({"count":1,"response_code":"500","type":"error_response"}],"size_bytes":15})";
  EXPECT_EQ(R"({"download_stats":{"failures":)" + failures +
                R"(,"fetched_subchunks":{"count":2,"size_bytes":150},"time_seconds":1.5}})",
            compact(cdnInfo->get("totals")));
  const auto items = cdnInfo->getArray("items");
  ASSERT_EQ(2u, items->size());
  EXPECT_EQ(R"({"cdn":"a-cdn","config":{"failure_max_count":2,"priority":1,"supported_generations":[1,2]},)"
            R"("download_stats":{"failures":{"count":0,"items":[],"size_bytes":0},)"
            R"("fetched_subchunks":{"count":0,"size_bytes":0},"time_seconds":0}})",
            compact(items->get(0)));
  EXPECT_EQ("b-cdn", items->getObject(1)->getValue<std::string>("cdn"));
}

TEST(CdnMetricsReportTest, LimitsBelowOneKilobyteAndSucceededResultsWithoutReason) {
  ReportClock clock;
  auto metrics = CdnMetrics::install(clock, ProductId(std::string("12")), {nullopt, nullopt, nullopt}, 1000, 2);
  metrics.setResult(DownloadResult::Succeeded, nullopt);
  const auto report = cdnMetricsData(metrics);
  EXPECT_EQ(R"({"bandwidth_limit_type":"limited","bandwidth_limit_value_kbps":0,"thread_count":2})",
            compact(report.get("download_settings")));
  EXPECT_EQ(R"({"result":"succeeded"})", compact(report.get("download_status")));
  EXPECT_EQ("{}", compact(report.get("target_build")));
  EXPECT_EQ("[]", compact(report.getObject("cdn_info")->get("items")));
  EXPECT_EQ(
      "unknown_",
      cdnMetricsData(CdnMetrics::activation(clock, ProductId(), nullopt, 1)).getValue<std::string>("release_key"));
}

}  // namespace
}  // namespace tavrel::content_system::internals
