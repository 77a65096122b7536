#include "content_system/download_tracker.h"

#include <array>
#include <sstream>
#include <string_view>

#include <fmt/format.h>

#include "content_system/download_request_factory.h"
#include "error_handling/traced_error.h"

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<content_system::internals::DownloadTrackingInfo::DownloadState>::toValueName(
    const content_system::internals::DownloadTrackingInfo::DownloadState& value) {
  static constexpr std::array<std::string_view, 7> names{"Planned", "CdnAssigned", "InProgress", "PlannedRetried",
                                                         "Failed",  "Finished",    "Verified"};
  return nameInSequence("DownloadTrackingInfo::DownloadState", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits

namespace tavrel::content_system::internals {

using error_handling::TracedError;
using State = DownloadTrackingInfo::DownloadState;

const std::string DownloadTrackingInfo::hostNotSet_ = downloader::hostNotSet;

DownloadTrackingInfo::DownloadTrackingInfo(PhysicalDownloadId id, std::uint32_t plannedSize)
    : id(std::move(id)), stopwatch(clock), plannedSize(plannedSize) {
  stopwatch.reset();
}

namespace {

bool transitionAllowed(State from, State to) {
  switch (from) {
    case State::Planned:
      return to == State::CdnAssigned || to == State::Finished;
    case State::CdnAssigned:
      return to == State::InProgress;
    case State::InProgress:
      return to == State::Failed || to == State::Finished;
    case State::PlannedRetried:
      return to == State::CdnAssigned || to == State::InProgress;
    case State::Failed:
      return to == State::PlannedRetried;
    case State::Finished:
      return to == State::Failed || to == State::Verified;
    case State::Verified:
      return false;
  }
  return false;
}

const DownloadTrackerInterface::Records noTrackedRecords;

}  // namespace

bool DownloadTracker::DownloadTrackerData::has(const PhysicalDownloadId& id) const { return byId_.count(id) > 0; }

void DownloadTracker::DownloadTrackerData::add(const std::shared_ptr<DownloadTrackingInfo>& record) {
  byId_.emplace(record->id, record);
  byCdn_[record->host].insert(record);
}

const std::shared_ptr<DownloadTrackingInfo>& DownloadTracker::DownloadTrackerData::forId(
    const PhysicalDownloadId& id) const {
  const auto found = byId_.find(id);
  if (found == byId_.end()) throw TracedError("Trying to access non-existent element.");
  return found->second;
}

void DownloadTracker::DownloadTrackerData::setCdn(const std::shared_ptr<DownloadTrackingInfo>& record,
                                                  const std::string& previousHost) {
  byCdn_[previousHost].erase(record);
  byCdn_[record->host].insert(record);
}

std::vector<std::string> DownloadTracker::DownloadTrackerData::knownCdns() const {
  std::vector<std::string> hosts;
  for (const auto& [host, records] : byCdn_)
    if (!host.empty()) hosts.push_back(host);
  return hosts;
}

const DownloadTrackerInterface::Records& DownloadTracker::DownloadTrackerData::forCdn(const std::string& host) const {
  const auto found = byCdn_.find(host);
  if (found == byCdn_.end()) throw TracedError("Trying to access non-existent CDN.");
  return found->second;
}

void DownloadTracker::DownloadTrackerData::remove(const std::shared_ptr<DownloadTrackingInfo>& record) {
  byCdn_[record->host].erase(record);
  byId_.erase(record->id);
}

void DownloadTracker::changeStateTo(const std::shared_ptr<DownloadTrackingInfo>& record, State state) const {
  if (!transitionAllowed(record->state, state)) {
    std::ostringstream id;
    id << record->id;
    throw TracedError(fmt::format("Invalid transition of '{}' from '{}' to '{}'.", id.str(),
                                  fundamentals::enum_traits::formatName(record->state),
                                  fundamentals::enum_traits::formatName(state)));
  }
  record->state = state;
}

std::shared_ptr<DownloadTrackingInfo> DownloadTracker::find(const PhysicalDownloadId& id) {
  return downloads_[id.downloadId].forId(id);
}

void DownloadTracker::stopCdnWhenIdle(const DownloadTrackingInfo& record, CdnMetric& metric) const {
  if (!isCdnInProgress(record.id.downloadId, record.host)) metric.stop();
}

void DownloadTracker::downloadPlanned(const PhysicalDownloadId& id, std::uint32_t plannedSize) {
  auto& data = downloads_[id.downloadId];
  if (data.has(id)) throw TracedError("Same id cannot be planned again");
  data.add(std::make_shared<DownloadTrackingInfo>(id, plannedSize));
}

void DownloadTracker::cdnAssigned(const PhysicalDownloadId& id, const std::string& host) {
  const auto record = find(id);
  changeStateTo(record, State::CdnAssigned);
  const auto previous = record->host;
  record->host = host;
  downloads_[id.downloadId].setCdn(record, previous);
}

void DownloadTracker::downloadStarted(const PhysicalDownloadId& id, CdnMetrics& metrics) {
  const auto record = find(id);
  changeStateTo(record, State::InProgress);
  record->stopwatch.start();
  if (record->host != DownloadTrackingInfo::hostNotSet_) metrics[record->host]->start();
}

void DownloadTracker::downloadFailed(const PhysicalDownloadId& id, std::uint64_t bytes, CdnMetrics& metrics,
                                     CdnFailure failure, fundamentals::Optional<http::HttpStatusCode> status) {
  const auto record = find(id);
  changeStateTo(record, State::Failed);
  record->stopwatch.stop();
  if (record->host == DownloadTrackingInfo::hostNotSet_) return;
  auto metric = metrics[record->host];
  if (failure != CdnFailure::Aborted) metric->addFailure(failure, bytes, status);
  if (metric->downloadTime().isTracking()) stopCdnWhenIdle(*record, *metric);
}

void DownloadTracker::downloadRetried(const PhysicalDownloadId& id) {
  const auto record = find(id);
  changeStateTo(record, State::PlannedRetried);
  ++record->retryCount;
}

void DownloadTracker::downloadFinished(const PhysicalDownloadId& id, std::uint64_t bytes, CdnMetrics& metrics) {
  const auto record = find(id);
  changeStateTo(record, State::Finished);
  record->stopwatch.stop();
  if (record->host == DownloadTrackingInfo::hostNotSet_) return;
  auto metric = metrics[record->host];
  metric->addDownloaded(bytes);
  stopCdnWhenIdle(*record, *metric);
}

void DownloadTracker::downloadVerified(const PhysicalDownloadId& id) { changeStateTo(find(id), State::Verified); }

std::vector<std::uint32_t> DownloadTracker::knownDownloadIds() const {
  std::vector<std::uint32_t> ids;
  for (const auto& [id, data] : downloads_) ids.push_back(id);
  return ids;
}

std::vector<std::string> DownloadTracker::knownCdns(std::uint32_t downloadId) const {
  return downloads_.at(downloadId).knownCdns();
}

DownloadTrackerInterface::Records DownloadTracker::rawData(std::uint32_t downloadId) const {
  Records records;
  const auto found = downloads_.find(downloadId);
  if (found == downloads_.end()) return records;
  for (const auto& [id, record] : found->second.all()) records.insert(record);
  return records;
}

DownloadTrackerInterface::Records DownloadTracker::rawData(std::uint32_t downloadId, const std::string& host) const {
  const auto found = downloads_.find(downloadId);
  if (found == downloads_.end()) return noTrackedRecords;
  return found->second.forCdn(host);
}

std::size_t DownloadTracker::cleanupDownloadId(std::uint32_t downloadId) { return downloads_.erase(downloadId); }

bool DownloadTracker::isCdnInProgress(std::uint32_t downloadId, const std::string& host) const {
  for (const auto& record : downloads_.at(downloadId).forCdn(host))
    if (record->state == State::InProgress) return true;
  return false;
}

}  // namespace tavrel::content_system::internals
