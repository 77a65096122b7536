#pragma once
// A plain request sender without sign-in, token handling, processor pools or bandwidth limits:
// one HTTP client served by one single-worker request queue.
//
//   SimpleHttpClientProcessor simple("TavrelUpdater/1.0", fundamentals::PauseSignal::nonPauseable_, nullopt);
//   simple.sender().sendRequest(request, listener);
//
// Finished requests reach their listeners through the creating thread's Qt event loop, which
// must run.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "fundamentals/optional.h"
#include "http/http_client.h"
#include "http/request_queue_processor.h"
#include "http/sender_queue_selector.h"

namespace tavrel::fundamentals {
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {

class SimpleHttpClientProcessor {
public:
  class SimpleHttpClient : public internals::HttpClient, public internals::SenderQueueSelector {
  public:
    SimpleHttpClient(const fundamentals::Optional<std::string>& userAgent, const fundamentals::PauseSignal& pauseSignal,
                     const fundamentals::Optional<std::string>& eTagSuffix);

    bool isActive(HttpRequest::Type type) const override;
    fundamentals::ConcurrentQueue<internals::RequestContext>& selectQueue(HttpRequest::Type type) override;
    RequestSender& selectSender(HttpRequest::Type type) override;

  private:
    internals::RequestQueueProcessor processor;
  };

  SimpleHttpClientProcessor(const fundamentals::Optional<std::string>& userAgent,
                            const fundamentals::PauseSignal& pauseSignal,
                            const fundamentals::Optional<std::string>& eTagSuffix);
  ~SimpleHttpClientProcessor();

  RequestSender& sender();

private:
  std::unique_ptr<SimpleHttpClient> client;
  std::atomic<bool> running{true};
  std::thread housekeeping;
};

}  // namespace tavrel::http
