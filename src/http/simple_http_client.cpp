#include "http/simple_http_client.h"

#include <chrono>
#include <system_error>

#include "fundamentals/simple_clock.h"
#include "http/qt_meta_types.h"
#include "service_library/logger.h"
#include "threads/thread.h"

namespace tavrel::http {

namespace {

constexpr auto simplePopTimeout = std::chrono::milliseconds(1000);
constexpr auto simplePausedWait = std::chrono::milliseconds(2000);
constexpr auto simpleHousekeepingInterval = std::chrono::milliseconds(300);

const auto& simpleClock = fundamentals::stdChronoClock<std::chrono::steady_clock>;

}  // namespace

SimpleHttpClientProcessor::SimpleHttpClient::SimpleHttpClient(const fundamentals::Optional<std::string>& userAgent,
                                                              const fundamentals::PauseSignal& pauseSignal,
                                                              const fundamentals::Optional<std::string>& eTagSuffix)
    : HttpClient(*this, simpleClock, userAgent, eTagSuffix),
      processor("Simple", 1, pauseSignal, fundamentals::nullopt, simpleClock, simplePopTimeout, simplePausedWait) {
  connect(&processor, &internals::RequestQueueProcessor::performRequest, this, &HttpClient::onPerformRequest,
          Qt::DirectConnection);
  connect(this, &HttpClient::replyReady, &processor, &internals::RequestQueueProcessor::onReplyReady,
          Qt::DirectConnection);
  // Finished requests are handled on the creating thread, through its event loop.
  registerQtMetaTypes();
  connect(&processor, &internals::RequestQueueProcessor::finishedReply, this, &HttpClient::onFinishedReply,
          Qt::QueuedConnection);
}

bool SimpleHttpClientProcessor::SimpleHttpClient::isActive(HttpRequest::Type) const {
  return processor.isProcessingRequestsEnabled();
}

fundamentals::ConcurrentQueue<internals::RequestContext>& SimpleHttpClientProcessor::SimpleHttpClient::selectQueue(
    HttpRequest::Type) {
  return processor.requestQueue();
}

RequestSender& SimpleHttpClientProcessor::SimpleHttpClient::selectSender(HttpRequest::Type) { return *this; }

SimpleHttpClientProcessor::SimpleHttpClientProcessor(const fundamentals::Optional<std::string>& userAgent,
                                                     const fundamentals::PauseSignal& pauseSignal,
                                                     const fundamentals::Optional<std::string>& eTagSuffix)
    : client(std::make_unique<SimpleHttpClient>(userAgent, pauseSignal, eTagSuffix)) {
  housekeeping = std::thread([this] {
    do {
      client->processRequests();
      std::this_thread::sleep_for(simpleHousekeepingInterval);
    } while (running.load());
  });
  threads::setThreadName(housekeeping, "Simple Housekeeping");
}

SimpleHttpClientProcessor::~SimpleHttpClientProcessor() {
  running.store(false);
  try {
    housekeeping.join();
  } catch (const std::system_error& error) {
    service_library::Logger::Error(
        "System exception occurred while waiting for joining the processing thread. Error: {}.", error.what());
  }
  client.reset();
}

RequestSender& SimpleHttpClientProcessor::sender() { return *client; }

}  // namespace tavrel::http
