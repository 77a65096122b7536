#pragma once
// Splits the client's HTTP traffic over two request queue processors, each with its own HTTP
// client and housekeeping thread: "Game Download" for game content (pausable, bandwidth-limited,
// present only when given threads) and "Normal" for everything else (never paused or limited, and
// the only one that uses the ETag cache).
//
//   ThreadedHttpClient client(clock, userAgent, 4, BytesPerSecond(5 * 1024 * 1024), pauseSignal, "", 4);
//   client.selectSender(request.type()).sendRequest(request, listener);
//   client.changeBandwidthLimit(fundamentals::nullopt);
//
// Built, reconfigured and destroyed on one thread, whose event loop drives the bandwidth clock
// and the speed calculators. Without a game-download processor, game-download requests go to the
// normal one (with a warning).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <QObject>

#include "fundamentals/optional.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/bytes_per_second.h"
#include "http/http_client.h"
#include "http/request_queue_processor.h"
#include "http/sender_queue_selector.h"

namespace tavrel::http::internals {

class ConfigurableSpeedCalculator;

class ThreadedHttpClient : public QObject, public SenderQueueSelector {
  Q_OBJECT

public:
  class ProcessorClient : public RequestQueueProcessor {
  public:
    ProcessorClient(std::string name, SenderQueueSelector& selector, const fundamentals::SteadyClock& clock,
                    const fundamentals::Optional<std::string>& userAgent, std::uint32_t threadCount,
                    fundamentals::Optional<BytesPerSecond> bandwidthLimit, const fundamentals::PauseSignal& pauseSignal,
                    const fundamentals::Optional<std::string>& eTagSuffix);
    ~ProcessorClient() override;

    HttpClient& httpClient() { return httpClient_; }

  private:
    HttpClient httpClient_;
    std::atomic<bool> running_{true};
    std::thread housekeeping_;
  };

  ThreadedHttpClient(const fundamentals::SteadyClock& clock, const fundamentals::Optional<std::string>& userAgent,
                     std::uint32_t gameDownloadThreadCount, fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                     const fundamentals::PauseSignal& pauseSignal,
                     const fundamentals::Optional<std::string>& eTagSuffix, std::uint32_t normalThreadCount);
  ~ThreadedHttpClient() override;

  RequestSender& selectSender(HttpRequest::Type type) override;
  bool isActive(HttpRequest::Type type) const override;
  fundamentals::ConcurrentQueue<RequestContext>& selectQueue(HttpRequest::Type type) override;

  std::uint32_t normalProcessorCount() const;
  std::uint32_t gameDownloadProcessorCount() const;
  // A count of 0 is ignored.
  void changeGameDownloadProcessorCount(std::uint32_t count);
  void changeNormalProcessorCount(std::uint32_t count);
  void changeBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit);
  bool isBandwidthLimitActive() const;
  void enableDownloadSpeedCalculations();
  void disableDownloadSpeedCalculations();

signals:
  void speedUpdated(const tavrel::http::BytesPerSecond& speed);
  void receivedNotAcceptableResponse();

private:
  ProcessorClient& clientFor(HttpRequest::Type type) const;

  std::unique_ptr<ProcessorClient> gameDownloadClient_;
  std::unique_ptr<ProcessorClient> normalClient_;
  ConfigurableSpeedCalculator* normalSpeedCalculator_ = nullptr;
};

}  // namespace tavrel::http::internals
