#include "http/request_queue_processor.h"

#include <fmt/format.h>
#include <QNetworkAccessManager>

#include "fundamentals/optional_formatter.h"
#include "service_library/logger.h"
#include "threads/thread.h"

namespace tavrel::http::internals {

using service_library::Logger;

RequestQueueProcessor::RequestQueueProcessor(std::string name, std::uint32_t processorCount,
                                             const fundamentals::PauseSignal& pauseSignal,
                                             fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                                             const fundamentals::SteadyClock& clock,
                                             std::chrono::milliseconds popTimeout, std::chrono::milliseconds pausedWait)
    : name_(std::move(name)),
      pauseSignal_(pauseSignal),
      clock_(clock),
      popTimeout_(popTimeout),
      pausedWait_(pausedWait),
      bandwidthLimit_(bandwidthLimit),
      speedCalculator_(this),
      downloader_(this) {
  enableProcessingRequests(processorCount);
  connect(&speedCalculator_, &ByteSpeedCalculator::speedUpdated, this, &RequestQueueProcessor::speedUpdated);
  connect(&downloader_, &LimitedDownloader::bytesDownloaded, &speedCalculator_, &ByteSpeedCalculator::addBytes);
  std::lock_guard lock(bandwidthLimitMutex_);
  if (bandwidthLimit_) downloader_.activateBandwidthLimit(*bandwidthLimit_);
}

RequestQueueProcessor::~RequestQueueProcessor() {
  stopWorkers();
  // Nobody will perform what is left: its callers must not wait for an answer that never comes.
  while (auto context = queue_.tryPop()) {
    if (!context->listener()) continue;
    try {
      context->listener()->onError(context->request(), ResponseListener::ErrorType::BrokenDueToPauseOrAbort,
                                   fundamentals::nullopt);
    } catch (const std::exception& error) {
      Logger::Error("A listener failed while its request was dropped at shutdown: {}",
                    error_handling::shortErrorMessage(error));
    }
  }
}

std::uint32_t RequestQueueProcessor::processorCount() const {
  std::lock_guard lock(workersMutex_);
  return static_cast<std::uint32_t>(workers_.size());
}

void RequestQueueProcessor::enableProcessingRequests(std::uint32_t count) {
  const std::uint32_t current = processorCount();
  if (processingEnabled_.load() && current == count) return;
  if (count < current) stopWorkers();
  processingEnabled_.store(true);
  downloader_.holdWaiters();
  downloader_.startBandwidthCalculation();
  std::lock_guard lock(workersMutex_);
  const auto original = workers_.size();
  try {
    while (workers_.size() < count) {
      workers_.emplace_back([this] { processRequests(); });
      threads::setThreadName(workers_.back(),
                             fmt::format("{} Request Queue Processor [{}]", name_, workers_.size() - 1));
    }
  } catch (const std::exception& error) {
    Logger::Error(
        "Failed to change the number of HTTP processors in the '{}' processor. Wanted to go from ({} -> {}, now it is "
        "{}) "
        "processors. {}",
        name_, original, count, workers_.size(), error_handling::shortErrorMessage(error));
  }
}

void RequestQueueProcessor::disableProcessingRequests() { stopWorkers(); }

void RequestQueueProcessor::stopWorkers() {
  processingEnabled_.store(false);
  // A worker waiting for bandwidth budget would wait for ticks of this very thread.
  downloader_.releaseWaiters();
  std::list<std::thread> stopping;
  {
    std::lock_guard lock(workersMutex_);
    stopping.swap(workers_);
  }
  for (auto& worker : stopping) worker.join();
  downloader_.stopBandwidthCalculation();
}

void RequestQueueProcessor::changeBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit) {
  Logger::Info("Changed the bandwidth limit in the '{}' processor to {}.", name_, limit);
  std::lock_guard lock(bandwidthLimitMutex_);
  bandwidthLimit_ = limit;
  if (limit) {
    downloader_.activateBandwidthLimit(*limit);
  } else {
    downloader_.deactivateBandwidthLimit();
  }
}

void RequestQueueProcessor::processRequests() {
  // Created, used and deleted on this worker only.
  const std::shared_ptr<QNetworkAccessManager> manager = std::make_shared<QNetworkAccessManager>();
  while (processingEnabled_.load()) {
    fundamentals::waitWhenPaused(pauseSignal_, clock_, pausedWait_, [this] { return processingEnabled_.load(); });
    if (!processingEnabled_.load()) break;
    auto context = queue_.tryPop(popTimeout_);
    if (!context) continue;
    if (pauseSignal_) {
      queue_.emplace(std::move(*context));
      continue;
    }
    try {
      emit performRequest(*context, manager);
    } catch (const std::exception& error) {
      Logger::Critical("There was an unhanded exception while performing the request '{}' in the '{}' processor. {}",
                       context->urlForLogs(), name_, error_handling::shortErrorMessage(error));
    }
  }
}

}  // namespace tavrel::http::internals
