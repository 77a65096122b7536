#include "content_system/product_retrieval_coordinator.h"

#include <chrono>
#include <mutex>
#include <optional>

#include <Poco/JSON/Object.h>

#include "communication/message_queues.h"
#include "content_system/cdn_metrics.h"
#include "content_system/cdn_metrics_report.h"
#include "content_system/content_file_filters.h"
#include "content_system/diff_patcher.h"
#include "content_system/file_downloader.h"
#include "content_system/product_information_retrieval.h"
#include "content_system/required_download.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/request_sender.h"
#include "preferences/configuration_provider.h"
#include "preferences/preferences.h"
#include "scheduling/timer.h"
#include "service_library/logger.h"

namespace tavrel::content_system {

ProductRetrievalResult::ProductRetrievalResult()
    : targetContents(fundamentals::ProductId(), 0, 0, fundamentals::nullopt),
      contentsToDownload(fundamentals::ProductId(), 0, 0, fundamentals::nullopt) {}

ProductRetrievalResult::ProductRetrievalResult(ProductContents target, ProductContents download,
                                               RawDependencyDepots dependencies)
    : targetContents(std::move(target)),
      contentsToDownload(std::move(download)),
      dependencyDepots(std::move(dependencies)) {}

namespace internals {

using service_library::Logger;

namespace {

constexpr std::chrono::milliseconds cdnCheckInterval{100};
constexpr std::chrono::seconds bandwidthCheckInterval{20};

fundamentals::Optional<std::uint64_t> currentBandwidthLimit() {
  auto& preferences = fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance();
  if (!preferences.limitBandwidth()) return fundamentals::nullopt;
  const auto limit = preferences.bandwidthLimitValue();
  return limit ? fundamentals::Optional<std::uint64_t>(limit->bytesPs()) : fundamentals::nullopt;
}

CdnMetrics::Build buildOf(const ProductContents& contents) {
  CdnMetrics::Build build;
  if (contents.buildId() != 0) build.buildId = contents.buildId();
  if (contents.language()) build.language = fundamentals::language::Language(*contents.language());
  build.dlcs = contents.dlcIds();
  return build;
}

CdnMetrics makeCdnMetrics(const fundamentals::ProductId& productId, BuildSelectionStrategy strategy,
                          const ProductContents& installed, const ProductContents* target) {
  const auto& clock = fundamentals::stdChronoClock<std::chrono::steady_clock>;
  const auto threads = preferences::ConfigurationProvider::instance().downloadParallelization();
  const auto targetBuild = target ? buildOf(*target) : CdnMetrics::Build{};
  if (strategy == BuildSelectionStrategy::Installation)
    return CdnMetrics::install(clock, productId, targetBuild, currentBandwidthLimit(), threads);
  return CdnMetrics::update(clock, productId, buildOf(installed), targetBuild, currentBandwidthLimit(), threads);
}

std::string formatDependencies(const ProductContents& contents) {
  if (contents.dependencies().empty()) return "None";
  std::string names;
  for (const auto& dependency : contents.dependencies()) names += (names.empty() ? "" : " ") + dependency.name();
  return names;
}

void enqueueSendCdnMetricData(const CdnMetrics& metrics) {
  auto& registry = communication::MessageQueuesRegistry::Instance();
  if (!registry.isRegistered(communication::MessageQueueId::CdnMetricData)) return;
  const auto queue = registry.queue<Poco::JSON::Object>(communication::MessageQueueId::CdnMetricData).lock();
  if (queue) queue->emplace(cdnMetricsData(metrics));
}

// Runs on the timer's thread while the downloader updates the same record.
class CdnMetricsChecks {
public:
  CdnMetricsChecks(CdnMetrics& metrics, const fundamentals::PauseSignal& pause)
      : metrics_(metrics), pause_(pause), lastBandwidthCheck_(std::chrono::steady_clock::now()) {}

  void operator()() {
    const auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration_cast<std::chrono::seconds>(now - lastBandwidthCheck_) >= bandwidthCheckInterval) {
      updateChangedBandwidthLimit(metrics_);
      lastBandwidthCheck_ = now;
    }
    const bool paused = static_cast<bool>(pause_);
    if (paused && !metrics_.isPaused()) {
      metrics_.pause();
    } else if (!paused && metrics_.isPaused()) {
      metrics_.unpause();
    }
  }

private:
  CdnMetrics& metrics_;
  const fundamentals::PauseSignal& pause_;
  std::chrono::steady_clock::time_point lastBandwidthCheck_;
};

}  // namespace

void updateChangedBandwidthLimit(CdnMetrics& metrics) {
  const auto limit = currentBandwidthLimit();
  if (limit != metrics.bandwidthLimit()) metrics.changedBandwidthLimit(limit);
}

ProductRetrievalCoordinator::ProductRetrievalCoordinator(http::AuthenticatedRequestSender& sender, bool skipDiffPatches)
    : ProductRetrievalCoordinator(fundamentals::AbortSignal::nonAbortable_, fundamentals::PauseSignal::nonPauseable_,
                                  sender, skipDiffPatches) {}

ProductRetrievalCoordinator::ProductRetrievalCoordinator(const fundamentals::AbortSignal& abort,
                                                         const fundamentals::PauseSignal& pause,
                                                         http::AuthenticatedRequestSender& sender, bool skipDiffPatches)
    : abort_(abort), pause_(pause), sender_(sender), skipDiffPatches_(skipDiffPatches) {}

ProductRetrievalCoordinator::ProductRetrievalCoordinator(const fundamentals::AbortSignal& abort,
                                                         http::AuthenticatedRequestSender& sender, bool skipDiffPatches)
    : ProductRetrievalCoordinator(abort, fundamentals::PauseSignal::nonPauseable_, sender, skipDiffPatches) {}

ProductRetrievalResult ProductRetrievalCoordinator::retrieve(
    const fundamentals::ProductId& productId, const BuildSelectionStrategy& strategy,
    const fundamentals::language::Language& language, const std::set<fundamentals::ProductId>& dlcs,
    const std::string& downloadLocation, const std::string& installationLocation,
    const fundamentals::Optional<std::uint64_t>& buildId, const fundamentals::Optional<std::string>& branch,
    const fundamentals::Optional<std::string>& branchPassword, const ProductContents& installed,
    RepositoryManifest& repository, DownloadOrderRandomization randomization,
    content_system_base::AdvancedAccessRetrieverInterface& access) {
  emit progressEvent(ProgressUpdate{scheduling::ProductOperationPhase::GettingFileList});
  std::optional<CdnMetrics> metrics;
  try {
    auto information = ProductInformationRetrieval(abort_, pause_, sender_)
                           .fetchInformation(productId, strategy, language, repository, access, buildId, branch,
                                             branchPassword, fundamentals::nullopt, fundamentals::nullopt);
    if (abort_ || !information) return {};
    auto& target = information->first;
    if (skipDiffPatches_) Logger::Info("Skipping fetching diff patch information - disabled in config.json.");
    const bool useDiffPatches = !skipDiffPatches_ && installed.buildId() != 0 && !installationLocation.empty();
    metrics.emplace(makeCdnMetrics(productId, strategy, installed, &target));

    auto download = requiredDownload(installed, useDiffPatches, strategy, productId, language, dlcs, target, abort_,
                                     pause_, sender_);
    if (randomization != DownloadOrderRandomization::Disabled)
      applyToContents(AppliesTo::All, abort_, download, pcfs_filter::randomizeOrder);
    if (abort_) return {};
    Logger::Info(
        "Initializing download for product {} (buildId {}, language {}, {} DLCs), files to download {} (uncompressed "
        "size {}); target file count {} (uncompressed size {}); installed file count {} (uncompressed size {}).",
        productId.str(), target.buildId(), language.englishName(), target.dlcs().size(), download.filesCount(),
        download.filesSize(), target.filesCount(), target.filesSize(), installed.filesCount(), installed.filesSize());
    Logger::Info("Installed dependencies: '{}'.", formatDependencies(installed));
    Logger::Info("Dependencies to be downloaded: '{}'.", formatDependencies(download));

    const DiffPatcher patcher(pause_, abort_);
    FileDownloader downloader(productId, target.buildId(), downloadLocation, sender_, abort_, pause_,
                              installationLocation, useDiffPatches ? &patcher : nullptr, hashingWeight);
    connect(&downloader, &FileDownloader::progressEvent, this, &ProductRetrievalCoordinator::progressEvent);
    connect(&downloader, &FileDownloader::downloadSizesCalculationEvent, this,
            &ProductRetrievalCoordinator::downloadSizesCalculationEvent);
    {
      // Destroying the timer stops it, so no check touches the metrics once the download has
      // returned or thrown.
      scheduling::Timer checks("CDN metrics checks", cdnCheckInterval, CdnMetricsChecks(*metrics, pause_));
      downloader.retrieve(download, *metrics);
    }
    metrics->setResult(abort_ ? DownloadResult::Aborted : DownloadResult::Succeeded, fundamentals::nullopt);
    enqueueSendCdnMetricData(*metrics);
    return ProductRetrievalResult(std::move(target), std::move(download), std::move(information->second));
  } catch (const std::exception& error) {
    if (!metrics) metrics.emplace(makeCdnMetrics(productId, strategy, installed, nullptr));
    if (metrics->result().first == DownloadResult::Unknown) {
      metrics->setResult(DownloadResult::Failed, error_handling::shortErrorMessage(error));
      enqueueSendCdnMetricData(*metrics);
    }
    throw;
  }
}

}  // namespace internals
}  // namespace tavrel::content_system
