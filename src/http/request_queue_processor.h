#pragma once
// A pool of worker threads that share one first-in first-out queue of request contexts. Each
// worker owns a Qt network access manager, takes the next context and emits `performRequest`,
// through which the HTTP client performs the whole request on that worker (direct connection).
// `onReplyReady` then follows the reply to its end on the same thread, and `finishedReply`
// hands the finished context back to the HTTP client.
//
//   RequestQueueProcessor processor("Normal", 4, pauseSignal, fundamentals::nullopt, clock,
//                                   std::chrono::milliseconds(1000), std::chrono::milliseconds(2000));
//   connect(&processor, &RequestQueueProcessor::performRequest, &client, &HttpClient::onPerformRequest,
//           Qt::DirectConnection);
//   processor.requestQueue().emplace(RequestContext::create(request, listener));
//
// While the pause signal is raised the workers take nothing. The thread that builds the
// processor owns it: it changes the worker count and the limit and destroys it, and the limited
// downloader's clock ticks in its event loop. Contexts still queued when the processor goes are
// answered `BrokenDueToPauseOrAbort`.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include <QObject>

#include "fundamentals/optional.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/qt_pointers.h"
#include "fundamentals/simple_clock.h"
#include "http/bytes_per_second.h"
#include "http/limited_downloader.h"
#include "http/request_context.h"
#include "http/speed_calculators.h"
#include "scheduling/concurrent_queue.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrel::http::internals {

class RequestQueueProcessor : public QObject {
  Q_OBJECT

public:
  using Queue = fundamentals::ConcurrentQueue<RequestContext>;

  RequestQueueProcessor(std::string name, std::uint32_t processorCount, const fundamentals::PauseSignal& pauseSignal,
                        fundamentals::Optional<BytesPerSecond> bandwidthLimit, const fundamentals::SteadyClock& clock,
                        std::chrono::milliseconds popTimeout, std::chrono::milliseconds pausedWait);
  ~RequestQueueProcessor() override;

  // A reduction stops every worker and starts the wanted number anew.
  void enableProcessingRequests(std::uint32_t count);
  // Stops every worker; queued contexts stay.
  void disableProcessingRequests();
  bool isProcessingRequestsEnabled() const { return processingEnabled_.load(); }
  std::uint32_t processorCount() const;
  Queue& requestQueue() { return queue_; }
  const std::string& name() const { return name_; }

  void changeBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit);
  bool isBandwidthLimitActive() const { return downloader_.isBandwidthLimitActive(); }

  void enableSpeedCalculations() { speedCalculator_.start(); }
  void disableSpeedCalculations() { speedCalculator_.stop(); }
  void resetSpeedCalculations() { speedCalculator_.reset(); }

signals:
  void performRequest(const tavrel::http::internals::RequestContext& context,
                      tavrel::fundamentals::SharedQtPtr<QNetworkAccessManager> manager);
  void finishedReply(const tavrel::http::internals::RequestContext& context);
  void speedUpdated(const tavrel::http::BytesPerSecond& speed);

public slots:
  // Follows the reply on the calling worker thread until it has finished and is deleted, then
  // emits `finishedReply` exactly once.
  void onReplyReady(tavrel::fundamentals::UniqueQtPtr<QNetworkReply>& reply,
                    tavrel::http::internals::RequestContext context,
                    const tavrel::fundamentals::Optional<std::string>& eTagSuffix);

private:
  void processRequests();
  void stopWorkers();
  void handleFinishedReply(QNetworkReply& reply, fundamentals::UniqueQtPtr<QNetworkReply>& owner,
                           RequestContext& context, const fundamentals::Optional<std::string>& eTagSuffix);
  void updateETagCache(RequestContext& context, const std::string& eTagSuffix);
  void logReply(const RequestContext& context) const;

  std::string name_;
  const fundamentals::PauseSignal& pauseSignal_;
  const fundamentals::SteadyClock& clock_;
  Queue queue_;
  std::atomic<bool> processingEnabled_{true};
  mutable std::mutex workersMutex_;
  std::list<std::thread> workers_;
  std::chrono::milliseconds popTimeout_;
  std::chrono::milliseconds pausedWait_;
  std::mutex bandwidthLimitMutex_;
  fundamentals::Optional<BytesPerSecond> bandwidthLimit_;
  ByteSpeedCalculator speedCalculator_;
  LimitedDownloader downloader_;
};

// Classifies the exception being handled into the context's error type and logs it; call it
// only inside a catch block.
void handleResponseException(RequestContext& context, const std::exception& error, bool processingEnabled);
// GET requests that asked for the ETag cache.
bool shouldCacheRequest(const HttpRequest& request);

}  // namespace tavrel::http::internals
