#pragma once
// What one download did with each CDN it used: sub-chunks and bytes fetched, time busy, failures
// and the bytes they cost; and for the download as a whole its kind, product, builds, settings,
// timing, pauses and result. The URL providers add CDNs, the downloader starts and stops the
// clock, the download tracker feeds the per-CDN counters. Thread-safe, except copying.
//
//   auto metrics = CdnMetrics::install(clock, productId, target, limit, threads);
//   metrics.addCdn("cdn.example", 10, 3, {2});
//   metrics["cdn.example"]->addDownloaded(1024);   // the lock is held while the handle lives
//   metrics.setResult(DownloadResult::Succeeded, nullopt);
//
// Records refuse what breaks their rules with `TracedError` (an update without a source build, a
// second result, a CDN added twice).

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "client_base/extras_id.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/stopwatch.h"
#include "http/http_status_code.h"

namespace tavrel::content_system {

enum class CdnFailure : std::int32_t {
  FailedToConnect = 0,
  Timeout = 1,
  ErrorResponse = 2,
  InvalidResponse = 3,
  CrcMismatch = 4,
  FailedToUncompress = 5,
  Aborted = 6,
};

enum class DownloadResult : std::int32_t { Unknown = 0, Aborted = 1, Failed = 2, Succeeded = 3 };

enum class DownloadType : std::int32_t { Activation = 0, Goodies = 1, Install = 2, Update = 3 };

// Whole milliseconds of a stopwatch: each period cut to whole milliseconds, an open one measured
// to the clock's present.
std::int64_t stopwatchMilliseconds(const fundamentals::Stopwatch& stopwatch, const fundamentals::SteadyClock& clock);

class CdnMetric {
public:
  using Failure = std::pair<CdnFailure, fundamentals::Optional<http::HttpStatusCode>>;

  CdnMetric(const fundamentals::SteadyClock& clock, std::uint32_t priority, std::uint32_t maximumFailureCount,
            std::vector<std::uint8_t> supportedGenerations);

  void addDownloaded(std::uint64_t bytes);
  void addFailure(CdnFailure failure, std::uint64_t bytes, fundamentals::Optional<http::HttpStatusCode> status);
  // The time the CDN has downloads in flight.
  void start();
  void stop();
  void pause();
  void unpause();
  bool isPaused() const;

  std::uint32_t priority() const { return priority_; }
  std::uint32_t maximumFailureCount() const { return maximumFailureCount_; }
  const std::vector<std::uint8_t>& supportedGenerations() const { return supportedGenerations_; }
  std::uint32_t fetchedSubChunks() const { return fetchedSubChunks_; }
  std::uint64_t fetchedBytes() const { return fetchedBytes_; }
  const fundamentals::Stopwatch& downloadTime() const { return downloadTime_; }
  const std::vector<Failure>& failures() const { return failures_; }
  std::uint64_t failedBytes() const { return failedBytes_; }
  const fundamentals::Stopwatch& pausedTime() const { return pausedTime_; }

  // The paused time takes no part.
  friend bool operator==(const CdnMetric& first, const CdnMetric& second);

private:
  std::uint32_t priority_;
  std::uint32_t maximumFailureCount_;
  std::vector<std::uint8_t> supportedGenerations_;
  std::uint32_t fetchedSubChunks_ = 0;
  std::uint64_t fetchedBytes_ = 0;
  fundamentals::Stopwatch downloadTime_;
  std::vector<Failure> failures_;
  std::uint64_t failedBytes_ = 0;
  fundamentals::Stopwatch pausedTime_;
};

std::ostream& operator<<(std::ostream& stream, const CdnMetric& metric);

class CdnMetrics {
public:
  struct Build {
    fundamentals::Optional<std::uint64_t> buildId;
    fundamentals::Optional<fundamentals::language::Language> language;
    fundamentals::Optional<std::vector<fundamentals::ProductId>> dlcs;
  };

  // A CDN's metric with the record's lock held until it is destroyed: call nothing else of the
  // record meanwhile.
  class LockedCdnMetric {
  public:
    LockedCdnMetric(CdnMetric& metric, std::unique_ptr<const std::lock_guard<std::mutex>> guard)
        : metric_(metric), guard_(std::move(guard)) {}
    CdnMetric& operator*() const { return metric_; }
    CdnMetric* operator->() const { return &metric_; }
    const std::lock_guard<std::mutex>& guard() const { return *guard_; }

  private:
    CdnMetric& metric_;
    std::unique_ptr<const std::lock_guard<std::mutex>> guard_;
  };

  CdnMetrics(const fundamentals::SteadyClock& clock, DownloadType type, fundamentals::ProductId productId,
             fundamentals::Optional<Build> sourceBuild, fundamentals::Optional<Build> targetBuild,
             fundamentals::Optional<std::uint64_t> bandwidthLimit, const std::uint16_t& threadCount,
             fundamentals::Optional<client_base::ExtrasId> goody);
  // Copies read the source without its lock: never copy a record another thread changes.
  CdnMetrics(const CdnMetrics& other);
  CdnMetrics(CdnMetrics&& other) noexcept;
  CdnMetrics& operator=(const CdnMetrics&) = delete;

  static CdnMetrics install(const fundamentals::SteadyClock& clock, fundamentals::ProductId productId, Build target,
                            fundamentals::Optional<std::uint64_t> bandwidthLimit, std::uint16_t threadCount);
  static CdnMetrics update(const fundamentals::SteadyClock& clock, fundamentals::ProductId productId, Build source,
                           Build target, fundamentals::Optional<std::uint64_t> bandwidthLimit,
                           std::uint16_t threadCount);
  static CdnMetrics goody(const fundamentals::SteadyClock& clock, const client_base::ExtrasId& extra,
                          fundamentals::Optional<std::uint64_t> bandwidthLimit, std::uint16_t threadCount);
  static CdnMetrics activation(const fundamentals::SteadyClock& clock, fundamentals::ProductId productId,
                               fundamentals::Optional<std::uint64_t> bandwidthLimit, std::uint16_t threadCount);
  static CdnMetrics empty(const fundamentals::SteadyClock& clock);

  void addCdn(std::string name, std::uint32_t priority, std::uint32_t maximumFailureCount,
              std::vector<std::uint8_t> supportedGenerations);
  bool hasCdn(const std::string& name) const;
  // For a caller that already holds the record's lock.
  bool hasCdn(const std::string& name, const std::lock_guard<std::mutex>& lock) const;
  CdnMetric operator[](const std::string& name) const;
  LockedCdnMetric operator[](const std::string& name);

  // The clock of the whole download.
  void start();
  // Also stops every CDN's download time.
  void stop();
  void pause();
  void unpause();
  bool isPaused() const;
  fundamentals::Stopwatch pausedTime() const;
  void changedBandwidthLimit(fundamentals::Optional<std::uint64_t> limit);
  // Once; "failed" needs a reason and "succeeded" refuses one.
  void setResult(DownloadResult result, fundamentals::Optional<std::string> failureReason);

  DownloadType type() const;
  bool isBandwidthLimitChanged() const;
  fundamentals::Stopwatch downloadTime() const;
  std::map<std::string, CdnMetric> metrics() const;
  fundamentals::Optional<std::uint64_t> bandwidthLimit() const;
  std::pair<DownloadResult, fundamentals::Optional<std::string>> result() const;
  fundamentals::ProductId productId() const;
  fundamentals::Optional<Build> sourceBuild() const;
  fundamentals::Optional<Build> targetBuild() const;
  std::uint16_t threadCount() const;
  fundamentals::Optional<client_base::ExtrasId> goody() const;
  const fundamentals::SteadyClock& clock() const { return clock_; }

  friend bool operator==(const CdnMetrics& first, const CdnMetrics& second);
  friend bool operator!=(const CdnMetrics& first, const CdnMetrics& second) { return !(first == second); }

private:
  using Lock = std::lock_guard<std::mutex>;
  void validate() const;

  mutable std::mutex mutex_;
  fundamentals::Optional<std::uint64_t> bandwidthLimit_;
  DownloadType type_;
  bool bandwidthLimitChanged_ = false;
  DownloadResult result_ = DownloadResult::Unknown;
  fundamentals::Optional<std::string> failureReason_;
  const fundamentals::SteadyClock& clock_;
  fundamentals::Stopwatch downloadTime_;
  std::map<std::string, CdnMetric> metrics_;
  fundamentals::ProductId productId_;
  fundamentals::Optional<Build> sourceBuild_;
  fundamentals::Optional<Build> targetBuild_;
  std::uint16_t threadCount_;
  fundamentals::Optional<client_base::ExtrasId> goody_;
  fundamentals::Stopwatch pausedTime_;
};

std::ostream& operator<<(std::ostream& stream, const CdnMetrics& metrics);

}  // namespace tavrel::content_system

namespace tavrel::fundamentals::enum_traits {

template <>
struct EnumTraits<content_system::CdnFailure> {
  static std::string toValueName(const content_system::CdnFailure& value);
};
template <>
struct EnumTraits<content_system::DownloadResult> {
  static std::string toValueName(const content_system::DownloadResult& value);
};
template <>
struct EnumTraits<content_system::DownloadType> {
  static std::string toValueName(const content_system::DownloadType& value);
};

}  // namespace tavrel::fundamentals::enum_traits
