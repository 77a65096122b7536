#pragma once
// Turns request values into Qt Network requests and their outcomes into listener calls, for one
// request queue processor (its selector gives the queue per request type).
//
// Callers on any thread hand it a request and a listener; it adds the standard headers ("User-Agent"
// when configured, "X-Schedule-Time", "Accept-Encoding: identity" for requests that want no
// compression, and those of the extra headers providers) and queues the request, or keeps it until
// its time. A processor worker then calls `onPerformRequest`: the throttlers may hold the request;
// otherwise the ETag cache is consulted, the request goes out on the worker's network access
// manager and `replyReady` hands the reply to the processor's reply handler. `onFinishedReply`
// tells the throttlers and runs the listener on a thread of its own.
//
//   HttpClient client(selector, fundamentals::stdChronoClock<std::chrono::steady_clock>, userAgent, eTagSuffix);
//   client.sendRequest(request, listener);
//   client.processRequests();          // every 300 ms from a housekeeping thread
//
// After `abortAllRequests` (or `shutdown`) the client takes nothing more: new requests, and delayed
// or throttled ones it still held, are answered `BrokenDueToPauseOrAbort`.

#include <atomic>
#include <chrono>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "fundamentals/optional.h"
#include "fundamentals/qt_pointers.h"
#include "fundamentals/simple_clock.h"
#include "http/request_context.h"
#include "http/request_sender.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrel::http::internals {

class RequestThrottler;
class SenderQueueSelector;

// The current UTC time as an HTTP date, "Thu, 01 Jan 1970 00:00:00 GMT" when it cannot be had.
std::string currentTimeZarnFormat();

class HttpClient : public QObject, public RequestSender {
  Q_OBJECT

public:
  HttpClient(SenderQueueSelector& selector, const fundamentals::SteadyClock& clock,
             fundamentals::Optional<std::string> userAgent, fundamentals::Optional<std::string> eTagSuffix);
  // Answers what it still held, then waits for every listener call still running.
  ~HttpClient() override;

  void sendRequest(HttpRequest& request, std::shared_ptr<ResponseListener> listener) override;
  void sendRequestAfter(std::chrono::milliseconds delay, HttpRequest& request,
                        std::shared_ptr<ResponseListener> listener) override;
  void sendRequestAt(std::chrono::steady_clock::time_point time, HttpRequest& request,
                     std::shared_ptr<ResponseListener> listener) override;
  void abortAllRequests() override;
  void addExtraHeadersProvider(ExtraHeadersProvider provider) override;

  // Releases throttled requests, queues due delayed ones and reaps finished listener calls.
  void processRequests();
  void shutdown();

signals:
  void replyReady(tavrel::fundamentals::UniqueQtPtr<QNetworkReply>& reply,
                  const tavrel::http::internals::RequestContext& context,
                  const tavrel::fundamentals::Optional<std::string>& eTagSuffix);
  void receivedNotAcceptableResponse();

public slots:
  void onPerformRequest(const tavrel::http::internals::RequestContext& context,
                        tavrel::fundamentals::SharedQtPtr<QNetworkAccessManager> manager);
  void onFinishedReply(const tavrel::http::internals::RequestContext& context);

private:
  using Delayed = std::pair<HttpRequest, std::shared_ptr<ResponseListener>>;

  void setInitialHeaders(HttpRequest& request);
  void queueRequest(const RequestContext& context);
  void processDelayedRequests();
  void processThrottledRequests();
  void processFinishedRequests();
  void lookUpETag(RequestContext& context);
  void send(RequestContext& context, QNetworkAccessManager& manager);
  void vacuumETags();
  static void cancel(const RequestContext& context);

  SenderQueueSelector& selector_;
  const fundamentals::SteadyClock& clock_;
  fundamentals::Optional<std::string> userAgent_;
  fundamentals::Optional<std::string> eTagSuffix_;
  std::atomic<bool> shuttingDown_{false};
  std::mutex providersMutex_;
  std::vector<ExtraHeadersProvider> extraHeadersProviders_;
  std::mutex delayedMutex_;
  std::multimap<std::chrono::steady_clock::time_point, Delayed> delayedRequests_;
  std::mutex listenerCallsMutex_;
  std::list<std::future<void>> listenerCalls_;
  std::mutex throttlerMutex_;
  std::unique_ptr<RequestThrottler> throttler_;
};

}  // namespace tavrel::http::internals
