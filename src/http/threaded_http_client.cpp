#include "http/threaded_http_client.h"

#include <system_error>

#include <fmt/format.h>

#include "http/http_constants.h"
#include "http/speed_calculators.h"
#include "preferences/environment_preferences.h"
#include "service_library/logger.h"
#include "threads/thread.h"

namespace tavrel::http::internals {
namespace {

using service_library::Logger;

constexpr auto popTimeout = std::chrono::milliseconds(1000);
constexpr auto pausedWait = std::chrono::milliseconds(2000);
constexpr auto housekeepingInterval = std::chrono::milliseconds(300);
constexpr auto averagingWindow = std::chrono::milliseconds(60000);

void changeCount(RequestQueueProcessor& processor, const char* word, std::uint32_t count) {
  if (count == 0) return;
  const auto current = processor.processorCount();
  if (count == current) {
    Logger::Info("The number of {} request queue processors is already at {}.", word, count);
    return;
  }
  Logger::Info("Changing number of {} request queue processors from {} to {}", word, current, count);
  processor.enableProcessingRequests(count);
}

}  // namespace

ThreadedHttpClient::ProcessorClient::ProcessorClient(std::string name, SenderQueueSelector& selector,
                                                     const fundamentals::SteadyClock& clock,
                                                     const fundamentals::Optional<std::string>& userAgent,
                                                     std::uint32_t threadCount,
                                                     fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                                                     const fundamentals::PauseSignal& pauseSignal,
                                                     const fundamentals::Optional<std::string>& eTagSuffix)
    : RequestQueueProcessor(name, threadCount, pauseSignal, bandwidthLimit, clock, popTimeout, pausedWait),
      httpClient_(selector, clock, userAgent, eTagSuffix) {
  housekeeping_ = std::thread([this] {
    while (running_.load()) {
      httpClient_.processRequests();
      std::this_thread::sleep_for(housekeepingInterval);
    }
  });
  threads::setThreadName(housekeeping_, name + " Housekeeping");
  connect(this, &RequestQueueProcessor::performRequest, &httpClient_, &HttpClient::onPerformRequest,
          Qt::DirectConnection);
  connect(&httpClient_, &HttpClient::replyReady, this, &RequestQueueProcessor::onReplyReady, Qt::DirectConnection);
  connect(this, &RequestQueueProcessor::finishedReply, &httpClient_, &HttpClient::onFinishedReply,
          Qt::DirectConnection);
}

ThreadedHttpClient::ProcessorClient::~ProcessorClient() {
  running_.store(false);
  try {
    housekeeping_.join();
  } catch (const std::system_error& error) {
    Logger::Error("System exception occurred while waiting for joining the processing thread. Error: {}.",
                  error.what());
  }
  // No worker may still be using the HTTP client when it goes.
  disableProcessingRequests();
}

ThreadedHttpClient::ThreadedHttpClient(const fundamentals::SteadyClock& clock,
                                       const fundamentals::Optional<std::string>& userAgent,
                                       std::uint32_t gameDownloadThreadCount,
                                       fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                                       const fundamentals::PauseSignal& pauseSignal,
                                       const fundamentals::Optional<std::string>& eTagSuffix,
                                       std::uint32_t normalThreadCount) {
  if (gameDownloadThreadCount > 0) {
    gameDownloadClient_ =
        std::make_unique<ProcessorClient>("Game Download", *this, clock, userAgent, gameDownloadThreadCount,
                                          bandwidthLimit, pauseSignal, fundamentals::nullopt);
  }
  normalClient_ =
      std::make_unique<ProcessorClient>("Normal", *this, clock, userAgent, normalThreadCount, fundamentals::nullopt,
                                        fundamentals::PauseSignal::nonPauseable_, eTagSuffix);
  Logger::Info("The request queue processors created: download={}, normal={}.", gameDownloadThreadCount,
               normalThreadCount);
  if (gameDownloadClient_) {
    connect(gameDownloadClient_.get(), &RequestQueueProcessor::speedUpdated, this, &ThreadedHttpClient::speedUpdated);
    connect(&gameDownloadClient_->httpClient(), &HttpClient::receivedNotAcceptableResponse, this,
            &ThreadedHttpClient::receivedNotAcceptableResponse);
  }
  if (preferences::environment_preferences::isLoggingChannelOnLevelEnabled(httpTrafficChannel, infoLevel)) {
    normalSpeedCalculator_ = new ConfigurableSpeedCalculator(averagingWindow, this);
    connect(normalClient_.get(), &RequestQueueProcessor::speedUpdated, normalSpeedCalculator_,
            &ConfigurableSpeedCalculator::onSpeedUpdated);
    connect(normalSpeedCalculator_, &ConfigurableSpeedCalculator::speedUpdated, this, [](const BytesPerSecond& speed) {
      Logger::ChannelInfo(httpTrafficChannel, "Normal processor average speed {}.", speed);
    });
    normalClient_->enableSpeedCalculations();
    normalSpeedCalculator_->start();
  }
  connect(&normalClient_->httpClient(), &HttpClient::receivedNotAcceptableResponse, this,
          &ThreadedHttpClient::receivedNotAcceptableResponse);
}

ThreadedHttpClient::~ThreadedHttpClient() {
  normalClient_.reset();
  gameDownloadClient_.reset();
}

ThreadedHttpClient::ProcessorClient& ThreadedHttpClient::clientFor(HttpRequest::Type type) const {
  if (type == HttpRequest::Type::GameDownload && gameDownloadClient_) return *gameDownloadClient_;
  return *normalClient_;
}

RequestSender& ThreadedHttpClient::selectSender(HttpRequest::Type type) {
  if (type == HttpRequest::Type::GameDownload && !gameDownloadClient_) {
    Logger::Warning(
        "A game download request was sent while there is no game download processor; the normal processor "
        "serves it.");
  }
  return clientFor(type).httpClient();
}

bool ThreadedHttpClient::isActive(HttpRequest::Type type) const {
  if (type != HttpRequest::Type::GameDownload && type != HttpRequest::Type::Normal) return false;
  return clientFor(type).isProcessingRequestsEnabled();
}

fundamentals::ConcurrentQueue<RequestContext>& ThreadedHttpClient::selectQueue(HttpRequest::Type type) {
  return clientFor(type).requestQueue();
}

std::uint32_t ThreadedHttpClient::normalProcessorCount() const { return normalClient_->processorCount(); }

std::uint32_t ThreadedHttpClient::gameDownloadProcessorCount() const {
  return gameDownloadClient_ ? gameDownloadClient_->processorCount() : 0;
}

void ThreadedHttpClient::changeGameDownloadProcessorCount(std::uint32_t count) {
  if (gameDownloadClient_) changeCount(*gameDownloadClient_, "download", count);
}

void ThreadedHttpClient::changeNormalProcessorCount(std::uint32_t count) {
  changeCount(*normalClient_, "normal", count);
}

void ThreadedHttpClient::changeBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit) {
  if (gameDownloadClient_) gameDownloadClient_->changeBandwidthLimit(limit);
}

bool ThreadedHttpClient::isBandwidthLimitActive() const {
  return gameDownloadClient_ && gameDownloadClient_->isBandwidthLimitActive();
}

void ThreadedHttpClient::enableDownloadSpeedCalculations() {
  if (gameDownloadClient_) gameDownloadClient_->enableSpeedCalculations();
}

void ThreadedHttpClient::disableDownloadSpeedCalculations() {
  if (!gameDownloadClient_) return;
  gameDownloadClient_->disableSpeedCalculations();
  gameDownloadClient_->resetSpeedCalculations();
}

}  // namespace tavrel::http::internals
