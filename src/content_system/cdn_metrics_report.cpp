#include "content_system/cdn_metrics_report.h"

#include <map>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include "content_system/cdn_metrics.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"

namespace tavrel::content_system::internals {

namespace {

using fundamentals::enum_traits::EnumTraits;

struct FailureCounts {
  std::map<CdnFailure, std::uint64_t> byFailure;
  std::map<std::int32_t, std::uint64_t> byStatus;

  void count(const CdnMetric::Failure& failure) {
    if (failure.first == CdnFailure::ErrorResponse && failure.second) {
      ++byStatus[static_cast<std::int32_t>(*failure.second)];
    } else {
      ++byFailure[failure.first];
    }
  }
};

struct CdnTotals {
  std::uint64_t subChunks = 0;
  std::uint64_t bytes = 0;
  std::uint64_t failures = 0;
  std::uint64_t failedBytes = 0;
  std::int64_t milliseconds = 0;
  FailureCounts counts;
};

struct MetricsTotals {
  CdnTotals all;
  std::map<std::string, CdnTotals> byCdn;
};

std::string releaseKeyText(const fundamentals::ProductId& productId) {
  return productId.str().empty() ? std::string("unknown_") : fundamentals::GameReleaseKey(productId).str();
}

double seconds(std::int64_t milliseconds) { return static_cast<double>(milliseconds) / 1000.0; }

Poco::JSON::Object::Ptr buildToJson(const CdnMetrics::Build& build) {
  Poco::JSON::Object::Ptr object(new Poco::JSON::Object);
  if (build.buildId) object->set("build_id", std::to_string(*build.buildId));
  if (build.language) object->set("language", build.language->code());
  if (build.dlcs) {
    Poco::JSON::Array::Ptr dlcs(new Poco::JSON::Array);
    for (const auto& dlc : *build.dlcs) dlcs->add(releaseKeyText(dlc));
    object->set("dlcs", dlcs);
  }
  return object;
}

void fillDownloadEnvironment(const CdnMetrics& metrics, Poco::JSON::Object& root) {
  root.set("platform", "zarn");
  root.set("release_key", releaseKeyText(metrics.productId()));
  if (const auto source = metrics.sourceBuild()) root.set("source_build", buildToJson(*source));
  if (const auto target = metrics.targetBuild()) root.set("target_build", buildToJson(*target));
  if (const auto goody = metrics.goody()) root.set("goodie_id", goody->goodyId());
  root.set("download_type", EnumTraits<DownloadType>::toValueName(metrics.type()));

  Poco::JSON::Object::Ptr settings(new Poco::JSON::Object);
  const auto limit = metrics.bandwidthLimit();
  settings->set("bandwidth_limit_type",
                metrics.isBandwidthLimitChanged() ? "changed" : (limit ? "limited" : "unlimited"));
  if (limit) settings->set("bandwidth_limit_value_kbps", static_cast<Poco::UInt64>(*limit >> 10));
  settings->set("thread_count", static_cast<Poco::UInt16>(metrics.threadCount()));
  root.set("download_settings", settings);

  Poco::JSON::Object::Ptr status(new Poco::JSON::Object);
  const auto [result, reason] = metrics.result();
  status->set("result", EnumTraits<DownloadResult>::toValueName(result));
  if (result != DownloadResult::Succeeded && reason) status->set("failure_reason", *reason);
  root.set("download_status", status);

  root.set("download_time_seconds", seconds(stopwatchMilliseconds(metrics.downloadTime(), metrics.clock())));
  root.set("pause_time_seconds", seconds(stopwatchMilliseconds(metrics.pausedTime(), metrics.clock())));
}

Poco::JSON::Array::Ptr failureItems(const FailureCounts& counts) {
  Poco::JSON::Array::Ptr items(new Poco::JSON::Array);
  for (const auto& [failure, count] : counts.byFailure) {
    Poco::JSON::Object::Ptr item(new Poco::JSON::Object);
    item->set("type", EnumTraits<CdnFailure>::toValueName(failure));
    item->set("count", static_cast<Poco::UInt64>(count));
    items->add(item);
  }
  for (const auto& [status, count] : counts.byStatus) {
    Poco::JSON::Object::Ptr item(new Poco::JSON::Object);
    item->set("type", EnumTraits<CdnFailure>::toValueName(CdnFailure::ErrorResponse));
    item->set("response_code", std::to_string(status));
    item->set("count", static_cast<Poco::UInt64>(count));
    items->add(item);
  }
  return items;
}

Poco::JSON::Object::Ptr downloadStats(const CdnTotals& totals) {
  Poco::JSON::Object::Ptr stats(new Poco::JSON::Object);
  Poco::JSON::Object::Ptr fetched(new Poco::JSON::Object);
  fetched->set("count", static_cast<Poco::UInt64>(totals.subChunks));
  fetched->set("size_bytes", static_cast<Poco::UInt64>(totals.bytes));
  stats->set("fetched_subchunks", fetched);
  stats->set("time_seconds", seconds(totals.milliseconds));
  Poco::JSON::Object::Ptr failures(new Poco::JSON::Object);
  failures->set("count", static_cast<Poco::UInt64>(totals.failures));
  failures->set("size_bytes", static_cast<Poco::UInt64>(totals.failedBytes));
  failures->set("items", failureItems(totals.counts));
  stats->set("failures", failures);
  return stats;
}

void fillCdnTotals(Poco::JSON::Object& cdnInfo, const MetricsTotals& totals) {
  Poco::JSON::Object::Ptr object(new Poco::JSON::Object);
  object->set("download_stats", downloadStats(totals.all));
  cdnInfo.set("totals", object);
}

void fillCdnItems(Poco::JSON::Object& cdnInfo, const std::map<std::string, CdnMetric>& cdns,
                  const MetricsTotals& totals) {
  Poco::JSON::Array::Ptr items(new Poco::JSON::Array);
  for (const auto& [name, metric] : cdns) {
    Poco::JSON::Object::Ptr item(new Poco::JSON::Object);
    item->set("cdn", name);
    Poco::JSON::Object::Ptr config(new Poco::JSON::Object);
    config->set("priority", static_cast<Poco::UInt32>(metric.priority()));
    config->set("failure_max_count", static_cast<Poco::UInt32>(metric.maximumFailureCount()));
    Poco::JSON::Array::Ptr generations(new Poco::JSON::Array);
    for (const auto generation : metric.supportedGenerations()) generations->add(static_cast<Poco::UInt32>(generation));
    config->set("supported_generations", generations);
    item->set("config", config);
    item->set("download_stats", downloadStats(totals.byCdn.at(name)));
    items->add(item);
  }
  cdnInfo.set("items", items);
}

MetricsTotals totalsOf(const std::map<std::string, CdnMetric>& cdns, const fundamentals::SteadyClock& clock) {
  MetricsTotals totals;
  for (const auto& [name, metric] : cdns) {
    auto& own = totals.byCdn[name];
    own.subChunks = metric.fetchedSubChunks();
    own.bytes = metric.fetchedBytes();
    own.failures = metric.failures().size();
    own.failedBytes = metric.failedBytes();
    own.milliseconds =
        stopwatchMilliseconds(metric.downloadTime(), clock) - stopwatchMilliseconds(metric.pausedTime(), clock);
    for (const auto& failure : metric.failures()) {
      own.counts.count(failure);
      totals.all.counts.count(failure);
    }
    totals.all.subChunks += own.subChunks;
    totals.all.bytes += own.bytes;
    totals.all.failures += own.failures;
    totals.all.failedBytes += own.failedBytes;
    totals.all.milliseconds += own.milliseconds;
  }
  return totals;
}

}  // namespace

Poco::JSON::Object cdnMetricsData(const CdnMetrics& metrics) {
  const auto cdns = metrics.metrics();
  const auto totals = totalsOf(cdns, metrics.clock());
  Poco::JSON::Object root;
  fillDownloadEnvironment(metrics, root);
  Poco::JSON::Object::Ptr cdnInfo(new Poco::JSON::Object);
  fillCdnTotals(*cdnInfo, totals);
  fillCdnItems(*cdnInfo, cdns, totals);
  root.set("cdn_info", cdnInfo);
  return root;
}

}  // namespace tavrel::content_system::internals
