#pragma once
// One record per sub-chunk request of a download (its state, CDN host, time in progress and
// retries), kept in the order the events of a request may happen, and the per-CDN figures of
// the download's `CdnMetrics` fed from those events.
//
//   DownloadTracker tracker;
//   tracker.downloadPlanned(id, size);
//   tracker.cdnAssigned(id, "cdn.example");
//   tracker.downloadStarted(id, metrics);                  // the CDN's busy time starts
//   tracker.downloadFinished(id, received, metrics);       // bytes counted, busy time stops
//   tracker.downloadVerified(id);
//
// A step that the order does not allow throws `TracedError` and changes nothing. Not thread-safe:
// one thread drives it.

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "content_system/cdn_metrics.h"
#include "content_system/request_flow_control.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/stopwatch.h"
#include "http/http_status_code.h"

namespace tavrel::content_system::internals {

struct DownloadTrackingInfo {
  enum class DownloadState : std::int32_t {
    Planned = 0,
    CdnAssigned = 1,
    InProgress = 2,
    PlannedRetried = 3,
    Failed = 4,
    Finished = 5,
    Verified = 6,
  };

  // The host of a record that has no CDN yet.
  static const std::string hostNotSet_;

  DownloadTrackingInfo(PhysicalDownloadId id, std::uint32_t plannedSize);

  PhysicalDownloadId id;
  DownloadState state = DownloadState::Planned;
  fundamentals::StdChronoClock<std::chrono::steady_clock> clock;
  // The time in progress, over all attempts.
  fundamentals::Stopwatch stopwatch;
  std::uint32_t plannedSize;
  std::string host = hostNotSet_;
  std::uint8_t retryCount = 0;
};

class DownloadTrackerInterface {
public:
  using Records = std::set<std::shared_ptr<DownloadTrackingInfo>>;

  virtual ~DownloadTrackerInterface() = default;
  virtual void downloadPlanned(const PhysicalDownloadId& id, std::uint32_t plannedSize) = 0;
  virtual void cdnAssigned(const PhysicalDownloadId& id, const std::string& host) = 0;
  virtual void downloadStarted(const PhysicalDownloadId& id, CdnMetrics& metrics) = 0;
  virtual void downloadFailed(const PhysicalDownloadId& id, std::uint64_t bytes, CdnMetrics& metrics,
                              CdnFailure failure, fundamentals::Optional<http::HttpStatusCode> status) = 0;
  virtual void downloadRetried(const PhysicalDownloadId& id) = 0;
  virtual void downloadFinished(const PhysicalDownloadId& id, std::uint64_t bytes, CdnMetrics& metrics) = 0;
  virtual void downloadVerified(const PhysicalDownloadId& id) = 0;
  virtual std::vector<std::uint32_t> knownDownloadIds() const = 0;
  virtual std::vector<std::string> knownCdns(std::uint32_t downloadId) const = 0;
  virtual Records rawData(std::uint32_t downloadId) const = 0;
  virtual Records rawData(std::uint32_t downloadId, const std::string& host) const = 0;
  virtual std::size_t cleanupDownloadId(std::uint32_t downloadId) = 0;
};

class DownloadTracker : public DownloadTrackerInterface {
public:
  void downloadPlanned(const PhysicalDownloadId& id, std::uint32_t plannedSize) override;
  void cdnAssigned(const PhysicalDownloadId& id, const std::string& host) override;
  void downloadStarted(const PhysicalDownloadId& id, CdnMetrics& metrics) override;
  void downloadFailed(const PhysicalDownloadId& id, std::uint64_t bytes, CdnMetrics& metrics, CdnFailure failure,
                      fundamentals::Optional<http::HttpStatusCode> status) override;
  void downloadRetried(const PhysicalDownloadId& id) override;
  void downloadFinished(const PhysicalDownloadId& id, std::uint64_t bytes, CdnMetrics& metrics) override;
  void downloadVerified(const PhysicalDownloadId& id) override;
  std::vector<std::uint32_t> knownDownloadIds() const override;
  // Throws `std::out_of_range` for an unknown download id.
  std::vector<std::string> knownCdns(std::uint32_t downloadId) const override;
  Records rawData(std::uint32_t downloadId) const override;
  Records rawData(std::uint32_t downloadId, const std::string& host) const override;
  std::size_t cleanupDownloadId(std::uint32_t downloadId) override;

  bool isCdnInProgress(std::uint32_t downloadId, const std::string& host) const;

  class DownloadTrackerData {
  public:
    bool has(const PhysicalDownloadId& id) const;
    void add(const std::shared_ptr<DownloadTrackingInfo>& record);
    const std::shared_ptr<DownloadTrackingInfo>& forId(const PhysicalDownloadId& id) const;
    void setCdn(const std::shared_ptr<DownloadTrackingInfo>& record, const std::string& previousHost);
    std::vector<std::string> knownCdns() const;
    const std::map<PhysicalDownloadId, std::shared_ptr<DownloadTrackingInfo>>& all() const { return byId_; }
    const Records& forCdn(const std::string& host) const;
    void remove(const std::shared_ptr<DownloadTrackingInfo>& record);

  private:
    std::map<PhysicalDownloadId, std::shared_ptr<DownloadTrackingInfo>> byId_;
    std::map<std::string, Records> byCdn_;
  };

private:
  void changeStateTo(const std::shared_ptr<DownloadTrackingInfo>& record,
                     DownloadTrackingInfo::DownloadState state) const;
  std::shared_ptr<DownloadTrackingInfo> find(const PhysicalDownloadId& id);
  // Stops the CDN's busy time once no request of the download is in progress on it.
  void stopCdnWhenIdle(const DownloadTrackingInfo& record, CdnMetric& metric) const;

  std::map<std::uint32_t, DownloadTrackerData> downloads_;
};

}  // namespace tavrel::content_system::internals

namespace tavrel::fundamentals::enum_traits {

template <>
struct EnumTraits<content_system::internals::DownloadTrackingInfo::DownloadState> {
  static std::string toValueName(const content_system::internals::DownloadTrackingInfo::DownloadState& value);
};

}  // namespace tavrel::fundamentals::enum_traits
