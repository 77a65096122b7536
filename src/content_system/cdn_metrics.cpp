#include "content_system/cdn_metrics.h"

#include <array>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<content_system::CdnFailure>::toValueName(const content_system::CdnFailure& value) {
  static constexpr std::array<std::string_view, 7> names{
      "failed_to_connect",    "timeout", "error_response", "invalid_response", "crc_mismatch",
      "failed_to_uncompress", "Aborted"};
  return nameInSequence("CdnFailure", names, value);
}

std::string EnumTraits<content_system::DownloadResult>::toValueName(const content_system::DownloadResult& value) {
  static constexpr std::array<std::string_view, 4> names{"unknown", "aborted", "failed", "succeeded"};
  return nameInSequence("DownloadResult", names, value);
}

std::string EnumTraits<content_system::DownloadType>::toValueName(const content_system::DownloadType& value) {
  static constexpr std::array<std::string_view, 4> names{"activation", "goodies", "install", "update"};
  return nameInSequence("DownloadType", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits

namespace tavrel::content_system {

using error_handling::TracedError;
using fundamentals::Optional;
using fundamentals::Stopwatch;

namespace {

Stopwatch stoppedStopwatch(const fundamentals::SteadyClock& clock) {
  Stopwatch stopwatch(clock);
  stopwatch.reset();
  return stopwatch;
}

// Each period cut to whole units of `Unit` before summing.
template <typename Unit>
std::int64_t stopwatchUnits(const Stopwatch& stopwatch, const fundamentals::SteadyClock& clock) {
  std::int64_t total = 0;
  const auto& starts = stopwatch.starts();
  const auto& stops = stopwatch.stops();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const auto end = i < stops.size() ? stops[i] : clock.now();
    total += std::chrono::duration_cast<Unit>(end - starts[i]).count();
  }
  return total;
}

std::string buildText(const Optional<CdnMetrics::Build>& build) {
  if (!build) return "<NULL>";
  std::string dlcs = "<NULL>";
  if (build->dlcs) {
    std::vector<std::string> ids;
    for (const auto& id : *build->dlcs) ids.push_back(id.str());
    dlcs = fmt::format("[{}]", fmt::join(ids, ", "));
  }
  return fmt::format("ID={}, language='{}', selected DLCs={}",
                     build->buildId ? std::to_string(*build->buildId) : "<NULL>",
                     build->language ? build->language->code() : "<NULL>", dlcs);
}

bool sameBuild(const Optional<CdnMetrics::Build>& first, const Optional<CdnMetrics::Build>& second) {
  if (!first || !second) return !first && !second;
  return first->buildId == second->buildId && first->language == second->language && first->dlcs == second->dlcs;
}

}  // namespace

std::int64_t stopwatchMilliseconds(const Stopwatch& stopwatch, const fundamentals::SteadyClock& clock) {
  return stopwatchUnits<std::chrono::milliseconds>(stopwatch, clock);
}

CdnMetric::CdnMetric(const fundamentals::SteadyClock& clock, std::uint32_t priority, std::uint32_t maximumFailureCount,
                     std::vector<std::uint8_t> supportedGenerations)
    : priority_(priority),
      maximumFailureCount_(maximumFailureCount),
      supportedGenerations_(std::move(supportedGenerations)),
      downloadTime_(stoppedStopwatch(clock)),
      pausedTime_(stoppedStopwatch(clock)) {}

void CdnMetric::addDownloaded(std::uint64_t bytes) {
  ++fetchedSubChunks_;
  fetchedBytes_ += bytes;
}

void CdnMetric::addFailure(CdnFailure failure, std::uint64_t bytes, Optional<http::HttpStatusCode> status) {
  failures_.emplace_back(failure, status);
  failedBytes_ += bytes;
}

void CdnMetric::start() { downloadTime_.start(); }
void CdnMetric::stop() { downloadTime_.stop(); }
void CdnMetric::pause() { pausedTime_.start(); }
void CdnMetric::unpause() { pausedTime_.stop(); }
bool CdnMetric::isPaused() const { return pausedTime_.isTracking(); }

bool operator==(const CdnMetric& first, const CdnMetric& second) {
  return first.priority_ == second.priority_ && first.maximumFailureCount_ == second.maximumFailureCount_ &&
         first.supportedGenerations_ == second.supportedGenerations_ &&
         first.fetchedSubChunks_ == second.fetchedSubChunks_ && first.fetchedBytes_ == second.fetchedBytes_ &&
         first.downloadTime_ == second.downloadTime_ && first.failures_ == second.failures_ &&
         first.failedBytes_ == second.failedBytes_;
}

std::ostream& operator<<(std::ostream& stream, const CdnMetric& metric) {
  // Stopwatches of a finished record are closed; an open period counts up to the last stop.
  const auto seconds = [](const Stopwatch& stopwatch) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < stopwatch.stops().size(); ++i)
      total += std::chrono::duration_cast<std::chrono::seconds>(stopwatch.stops()[i] - stopwatch.starts()[i]).count();
    return total;
  };
  std::vector<std::string> failures;
  for (const auto& [failure, status] : metric.failures())
    failures.push_back(fmt::format("({}, {})", fundamentals::enum_traits::formatName(failure),
                                   status ? fmt::format("{}", *status) : std::string("<NULL>")));
  std::vector<unsigned> generations(metric.supportedGenerations().begin(), metric.supportedGenerations().end());
  return stream << fmt::format(
             "priority={priority}, max failure count={maxFailure}, supported generations={generations}, fetched "
             "sub-chunks={subChunks}, fetched bytes={fetchedBytes}, download time={downloadTime}s, paused "
             "time={pausedTime} s, failures={failures}, failed bytes={failedBytes}",
             fmt::arg("priority", metric.priority()), fmt::arg("maxFailure", metric.maximumFailureCount()),
             fmt::arg("generations", fmt::format("[{}]", fmt::join(generations, ", "))),
             fmt::arg("subChunks", metric.fetchedSubChunks()), fmt::arg("fetchedBytes", metric.fetchedBytes()),
             fmt::arg("downloadTime", seconds(metric.downloadTime())),
             fmt::arg("pausedTime", seconds(metric.pausedTime())),
             fmt::arg("failures", fmt::format("[{}]", fmt::join(failures, ", "))),
             fmt::arg("failedBytes", metric.failedBytes()));
}

CdnMetrics::CdnMetrics(const fundamentals::SteadyClock& clock, DownloadType type, fundamentals::ProductId productId,
                       Optional<Build> sourceBuild, Optional<Build> targetBuild, Optional<std::uint64_t> bandwidthLimit,
                       const std::uint16_t& threadCount, Optional<client_base::ExtrasId> goody)
    : bandwidthLimit_(bandwidthLimit),
      type_(type),
      clock_(clock),
      downloadTime_(stoppedStopwatch(clock)),
      productId_(std::move(productId)),
      sourceBuild_(std::move(sourceBuild)),
      targetBuild_(std::move(targetBuild)),
      threadCount_(threadCount),
      goody_(std::move(goody)),
      pausedTime_(stoppedStopwatch(clock)) {
  validate();
}

CdnMetrics::CdnMetrics(const CdnMetrics& other)
    : bandwidthLimit_(other.bandwidthLimit_),
      type_(other.type_),
      bandwidthLimitChanged_(other.bandwidthLimitChanged_),
      result_(other.result_),
      failureReason_(other.failureReason_),
      clock_(other.clock_),
      downloadTime_(other.downloadTime_),
      metrics_(other.metrics_),
      productId_(other.productId_),
      sourceBuild_(other.sourceBuild_),
      targetBuild_(other.targetBuild_),
      threadCount_(other.threadCount_),
      goody_(other.goody_),
      pausedTime_(other.pausedTime_) {}

CdnMetrics::CdnMetrics(CdnMetrics&& other) noexcept
    : bandwidthLimit_(other.bandwidthLimit_),
      type_(other.type_),
      bandwidthLimitChanged_(other.bandwidthLimitChanged_),
      result_(other.result_),
      failureReason_(std::move(other.failureReason_)),
      clock_(other.clock_),
      downloadTime_(std::move(other.downloadTime_)),
      metrics_(std::move(other.metrics_)),
      productId_(std::move(other.productId_)),
      sourceBuild_(std::move(other.sourceBuild_)),
      targetBuild_(std::move(other.targetBuild_)),
      threadCount_(other.threadCount_),
      goody_(std::move(other.goody_)),
      pausedTime_(std::move(other.pausedTime_)) {}

void CdnMetrics::validate() const {
  const auto name = [this] { return fundamentals::enum_traits::formatName(type_); };
  switch (type_) {
    case DownloadType::Activation:
      if (sourceBuild_) throw TracedError("An activation download cannot have a source build.");
      if (targetBuild_) throw TracedError("An activation download cannot have a target build.");
      if (goody_) throw TracedError("An activation download cannot have a Goody ID.");
      return;
    case DownloadType::Goodies:
      if (sourceBuild_) throw TracedError("A goody download cannot have a source build.");
      if (targetBuild_) throw TracedError("A goody download cannot have a target build.");
      if (!goody_) throw TracedError("A goody download must have a Goody ID.");
      if (goody_->productId().str() != productId_.str())
        throw TracedError("A goody's Product ID must match the CDN metrics Product ID.");
      return;
    case DownloadType::Update:
      if (!sourceBuild_) throw TracedError(fmt::format("A(n) {} download must have a source build.", name()));
      [[fallthrough]];
    case DownloadType::Install:
      if (!targetBuild_) throw TracedError(fmt::format("A(n) {} download must have a target build.", name()));
      if (goody_) throw TracedError(fmt::format("A(n) {} download cannot have a Goody ID.", name()));
      if (productId_.str().empty())
        throw TracedError(fmt::format("A(n) {} download must have a non-empty Product ID.", name()));
      return;
  }
  throw TracedError(fmt::format("Unknown download type supplied, {}.", static_cast<std::int32_t>(type_)));
}

CdnMetrics CdnMetrics::install(const fundamentals::SteadyClock& clock, fundamentals::ProductId productId, Build target,
                               Optional<std::uint64_t> bandwidthLimit, std::uint16_t threadCount) {
  return CdnMetrics(clock, DownloadType::Install, std::move(productId), fundamentals::nullopt, std::move(target),
                    bandwidthLimit, threadCount, fundamentals::nullopt);
}

CdnMetrics CdnMetrics::update(const fundamentals::SteadyClock& clock, fundamentals::ProductId productId, Build source,
                              Build target, Optional<std::uint64_t> bandwidthLimit, std::uint16_t threadCount) {
  return CdnMetrics(clock, DownloadType::Update, std::move(productId), std::move(source), std::move(target),
                    bandwidthLimit, threadCount, fundamentals::nullopt);
}

CdnMetrics CdnMetrics::goody(const fundamentals::SteadyClock& clock, const client_base::ExtrasId& extra,
                             Optional<std::uint64_t> bandwidthLimit, std::uint16_t threadCount) {
  return CdnMetrics(clock, DownloadType::Goodies, extra.productId(), fundamentals::nullopt, fundamentals::nullopt,
                    bandwidthLimit, threadCount, extra);
}

CdnMetrics CdnMetrics::activation(const fundamentals::SteadyClock& clock, fundamentals::ProductId productId,
                                  Optional<std::uint64_t> bandwidthLimit, std::uint16_t threadCount) {
  return CdnMetrics(clock, DownloadType::Activation, std::move(productId), fundamentals::nullopt, fundamentals::nullopt,
                    bandwidthLimit, threadCount, fundamentals::nullopt);
}

CdnMetrics CdnMetrics::empty(const fundamentals::SteadyClock& clock) {
  return CdnMetrics(clock, DownloadType::Activation, fundamentals::ProductId(), fundamentals::nullopt,
                    fundamentals::nullopt, fundamentals::nullopt, 0, fundamentals::nullopt);
}

void CdnMetrics::addCdn(std::string name, std::uint32_t priority, std::uint32_t maximumFailureCount,
                        std::vector<std::uint8_t> supportedGenerations) {
  Lock lock(mutex_);
  if (hasCdn(name, lock)) throw TracedError("The CDN '" + name + "' has already been added.");
  metrics_.emplace(std::move(name), CdnMetric(clock_, priority, maximumFailureCount, std::move(supportedGenerations)));
}

bool CdnMetrics::hasCdn(const std::string& name) const {
  Lock lock(mutex_);
  return hasCdn(name, lock);
}

bool CdnMetrics::hasCdn(const std::string& name, const Lock&) const { return metrics_.count(name) > 0; }

CdnMetric CdnMetrics::operator[](const std::string& name) const {
  Lock lock(mutex_);
  try {
    return metrics_.at(name);
  } catch (const std::out_of_range& error) {
    throw TracedError("Constant CDN metric access failure for '" + name + "'.", error);
  }
}

CdnMetrics::LockedCdnMetric CdnMetrics::operator[](const std::string& name) {
  auto guard = std::make_unique<const Lock>(mutex_);
  try {
    return LockedCdnMetric(metrics_.at(name), std::move(guard));
  } catch (const std::out_of_range& error) {
    guard.reset();
    throw TracedError("CDN metric access failure for '" + name + "'.", error);
  }
}

void CdnMetrics::start() {
  Lock lock(mutex_);
  downloadTime_.start();
}

void CdnMetrics::stop() {
  Lock lock(mutex_);
  downloadTime_.stop();
  for (auto& [name, metric] : metrics_) metric.stop();
}

void CdnMetrics::pause() {
  Lock lock(mutex_);
  pausedTime_.start();
  for (auto& [name, metric] : metrics_)
    if (metric.downloadTime().isTracking()) metric.pause();
}

void CdnMetrics::unpause() {
  Lock lock(mutex_);
  for (auto& [name, metric] : metrics_)
    if (metric.isPaused()) metric.unpause();
  pausedTime_.stop();
}

bool CdnMetrics::isPaused() const {
  Lock lock(mutex_);
  return pausedTime_.isTracking();
}

Stopwatch CdnMetrics::pausedTime() const {
  Lock lock(mutex_);
  return pausedTime_;
}

void CdnMetrics::changedBandwidthLimit(Optional<std::uint64_t> limit) {
  Lock lock(mutex_);
  bandwidthLimit_ = limit;
  bandwidthLimitChanged_ = true;
}

void CdnMetrics::setResult(DownloadResult result, Optional<std::string> failureReason) {
  Lock lock(mutex_);
  if (result == DownloadResult::Failed && (!failureReason || failureReason->empty()))
    throw TracedError("The result of the CDN metrics failure must have a failure reason.");
  if (result == DownloadResult::Succeeded && failureReason)
    throw TracedError("The result of the CDN metrics success cannot have a failure reason.");
  if (result == DownloadResult::Unknown) throw TracedError("Cannot set the result of the CDN metrics to unknown.");
  if (result_ != DownloadResult::Unknown) throw TracedError("Cannot reset the result of the CDN metrics.");
  result_ = result;
  failureReason_ = std::move(failureReason);
}

DownloadType CdnMetrics::type() const {
  Lock lock(mutex_);
  return type_;
}

bool CdnMetrics::isBandwidthLimitChanged() const {
  Lock lock(mutex_);
  return bandwidthLimitChanged_;
}

Stopwatch CdnMetrics::downloadTime() const {
  Lock lock(mutex_);
  return downloadTime_;
}

std::map<std::string, CdnMetric> CdnMetrics::metrics() const {
  Lock lock(mutex_);
  return metrics_;
}

Optional<std::uint64_t> CdnMetrics::bandwidthLimit() const {
  Lock lock(mutex_);
  return bandwidthLimit_;
}

std::pair<DownloadResult, Optional<std::string>> CdnMetrics::result() const {
  Lock lock(mutex_);
  return {result_, failureReason_};
}

fundamentals::ProductId CdnMetrics::productId() const {
  Lock lock(mutex_);
  return productId_;
}

Optional<CdnMetrics::Build> CdnMetrics::sourceBuild() const {
  Lock lock(mutex_);
  return sourceBuild_;
}

Optional<CdnMetrics::Build> CdnMetrics::targetBuild() const {
  Lock lock(mutex_);
  return targetBuild_;
}

std::uint16_t CdnMetrics::threadCount() const {
  Lock lock(mutex_);
  return threadCount_;
}

Optional<client_base::ExtrasId> CdnMetrics::goody() const {
  Lock lock(mutex_);
  return goody_;
}

bool operator==(const CdnMetrics& first, const CdnMetrics& second) {
  if (&first == &second) return true;
  if (first.type() != second.type() || first.bandwidthLimit() != second.bandwidthLimit() ||
      first.isBandwidthLimitChanged() != second.isBandwidthLimitChanged() || first.productId() != second.productId() ||
      !sameBuild(first.sourceBuild(), second.sourceBuild()) || !sameBuild(first.targetBuild(), second.targetBuild()) ||
      first.threadCount() != second.threadCount() || first.goody() != second.goody() ||
      first.result() != second.result() || !(first.downloadTime() == second.downloadTime()) ||
      !(first.pausedTime() == second.pausedTime()))
    return false;
  return first.metrics() == second.metrics();
}

std::ostream& operator<<(std::ostream& stream, const CdnMetrics& metrics) {
  const auto seconds = [&metrics](const Stopwatch& stopwatch) {
    return fmt::format("{}s", stopwatchUnits<std::chrono::seconds>(stopwatch, metrics.clock()));
  };
  const auto limit = metrics.bandwidthLimit();
  const auto [result, reason] = metrics.result();
  const auto goody = metrics.goody();
  std::vector<std::string> cdns;
  for (const auto& [name, metric] : metrics.metrics()) {
    std::ostringstream text;
    text << metric;
    cdns.push_back(fmt::format("\"{}\": {}", name, text.str()));
  }
  return stream << fmt::format(
             "product ID={productId}, source build=({sourceBuild}), target build=({targetBuild}), goody ID={goodyId}, "
             "thread count={threads}, bandwidth limit={limit}, is bandwidth limit changed={isLimitChanged}, download "
             "time={downloadTime}, download result={result}, paused time={pausedTime}, failure reason={failure}, "
             "metrics={metrics}",
             fmt::arg("productId", metrics.productId().str()),
             fmt::arg("sourceBuild", buildText(metrics.sourceBuild())),
             fmt::arg("targetBuild", buildText(metrics.targetBuild())),
             fmt::arg("goodyId", goody ? goody->goodyId() : std::string("<NULL>")),
             fmt::arg("threads", metrics.threadCount()),
             fmt::arg("limit", limit ? fmt::format("{} kb/s", *limit >> 10) : std::string("none")),
             fmt::arg("isLimitChanged", metrics.isBandwidthLimitChanged()),
             fmt::arg("downloadTime", seconds(metrics.downloadTime())),
             fmt::arg("result", fundamentals::enum_traits::formatName(result)),
             fmt::arg("pausedTime", seconds(metrics.pausedTime())), fmt::arg("failure", reason.value_or("<NULL>")),
             fmt::arg("metrics", fmt::format("{{{}}}", fmt::join(cdns, ", "))));
}

}  // namespace tavrel::content_system
