#include "http/http_client.h"

#include <locale.h>
#include <array>
#include <cerrno>
#include <clocale>
#include <ctime>
#include <stdexcept>

#include <Poco/Exception.h>
#include <fmt/format.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "fundamentals/string_algorithms.h"
#include "http/http_constants.h"
#include "http/request_queue_processor.h"
#include "http/request_throttler.h"
#include "http/sender_queue_selector.h"
#include "preferences/environment_preferences.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/schema_queries.h"

namespace tavrel::http::internals {
namespace {

using service_library::Logger;
using ErrorType = ResponseListener::ErrorType;

constexpr const char* epochHeaderTime = "Thu, 01 Jan 1970 00:00:00 GMT";
constexpr auto retryAfterMinimum = std::chrono::seconds(30);
constexpr auto retryAfterMaximum = std::chrono::seconds(60);

// Exceptions of a listener go no further than the log.
template <typename Call>
void guardListener(const char* label, Call&& call) {
  try {
    call();
  } catch (const Poco::Exception& error) {
    Logger::Error("Error in wrapper '{}': {} ({})", label, error.displayText(), error.className());
  } catch (const std::exception& error) {
    Logger::Error("Error in wrapper '{}': {}", label, error_handling::shortErrorMessage(error));
  } catch (...) {
    Logger::Error("Unknown error thrown in wrapper '{}'!", label);
  }
}

std::unique_ptr<RequestThrottler> makeThrottler(const fundamentals::SteadyClock& clock) {
  const auto& systemClock = fundamentals::stdChronoClock<std::chrono::system_clock>;
  auto throttler = std::make_unique<AggregateRequestThrottler>();
  throttler->addRequestThrottler(std::make_unique<ServiceOverloadRequestThrottler>(
      clock, systemClock, createRandomRetryAfterGenerator(retryAfterMinimum, retryAfterMaximum)));
  throttler->addRequestThrottler(std::make_unique<EndpointRequestThrottler>(
      clock, systemClock, createRandomRetryAfterGenerator(retryAfterMinimum, retryAfterMaximum)));
  return throttler;
}

QNetworkRequest::Priority toQtPriority(HttpRequest::Priority priority) {
  switch (priority) {
    case HttpRequest::Priority::Low:
    case HttpRequest::Priority::Medium:
    case HttpRequest::Priority::High:
      return static_cast<QNetworkRequest::Priority>(5 - 2 * static_cast<int>(priority));
  }
  throw std::logic_error(fmt::format("Unsupported priority {}.", static_cast<int>(priority)));
}

}  // namespace

std::string currentTimeZarnFormat() {
  errno = 0;
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) Logger::Error("Failed to get the current time, error number {}.", errno);
  std::tm utc{};
  if (!gmtime_r(&now, &utc)) Logger::Error("Failed to convert the current time: error number {}.", errno);
  // The C locale, whatever the process's locale: header dates are English.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  std::array<char, 128> buffer{};
  const std::size_t length = strftime_l(buffer.data(), buffer.size(), "%a, %d %b %Y %X GMT", &utc, cLocale);
  if (length == 0) {
    Logger::Error("Failed to store the converted time.");
    return epochHeaderTime;
  }
  return std::string(buffer.data(), length);
}

HttpClient::HttpClient(SenderQueueSelector& selector, const fundamentals::SteadyClock& clock,
                       fundamentals::Optional<std::string> userAgent, fundamentals::Optional<std::string> eTagSuffix)
    : selector_(selector),
      clock_(clock),
      userAgent_(std::move(userAgent)),
      eTagSuffix_(std::move(eTagSuffix)),
      throttler_(makeThrottler(clock)) {}

HttpClient::~HttpClient() {
  shutdown();
  std::vector<RequestContext> held;
  {
    std::lock_guard lock(throttlerMutex_);
    held = throttler_->takeAllThrottledRequests();
    throttler_.reset();
  }
  for (const auto& context : held) cancel(context);
  std::lock_guard lock(listenerCallsMutex_);
  listenerCalls_.clear();
}

void HttpClient::cancel(const RequestContext& context) {
  if (!context.listener()) return;
  guardListener("HttpClient::cancel -> ResponseListener::onError", [&context] {
    context.listener()->onError(context.request(), ErrorType::BrokenDueToPauseOrAbort, fundamentals::nullopt);
  });
}

void HttpClient::setInitialHeaders(HttpRequest& request) {
  if (userAgent_ && !request.headers.find(std::string(userAgentHeader))) {
    request.headers.add(std::string(userAgentHeader), *userAgent_);
  }
  request.headers.add("X-Schedule-Time", currentTimeZarnFormat());
  if ((request.acceptEncoding & (static_cast<std::uint32_t>(HttpRequest::AcceptEncoding::Gzip) |
                                 static_cast<std::uint32_t>(HttpRequest::AcceptEncoding::Deflate))) == 0) {
    request.headers.add(std::string(acceptEncodingHeader), "identity");
  }
  std::lock_guard lock(providersMutex_);
  for (const auto& provider : extraHeadersProviders_) {
    for (const auto& [name, value] : provider()) request.headers.add(name, value);
  }
}

void HttpClient::sendRequest(HttpRequest& request, std::shared_ptr<ResponseListener> listener) {
  setInitialHeaders(request);
  queueRequest(RequestContext::create(request, std::move(listener)));
}

void HttpClient::sendRequestAfter(std::chrono::milliseconds delay, HttpRequest& request,
                                  std::shared_ptr<ResponseListener> listener) {
  sendRequestAt(clock_.now() + delay, request, std::move(listener));
}

void HttpClient::sendRequestAt(std::chrono::steady_clock::time_point time, HttpRequest& request,
                               std::shared_ptr<ResponseListener> listener) {
  setInitialHeaders(request);
  if (shuttingDown_.load()) {
    queueRequest(RequestContext::create(request, std::move(listener)));
    return;
  }
  std::lock_guard lock(delayedMutex_);
  delayedRequests_.emplace(time, Delayed(request, std::move(listener)));
}

void HttpClient::abortAllRequests() { shutdown(); }

void HttpClient::addExtraHeadersProvider(ExtraHeadersProvider provider) {
  std::lock_guard lock(providersMutex_);
  extraHeadersProviders_.push_back(std::move(provider));
}

void HttpClient::queueRequest(const RequestContext& context) {
  if (shuttingDown_.load()) {
    Logger::Info("Won't add new request (ID: {}) to the queue, because client is shutting down.",
                 context.request().requestId());
    cancel(context);
    return;
  }
  selector_.selectQueue(context.request().type()).emplace(context);
}

void HttpClient::processRequests() {
  processThrottledRequests();
  processDelayedRequests();
  processFinishedRequests();
}

void HttpClient::processDelayedRequests() {
  std::lock_guard lock(delayedMutex_);
  const auto now = clock_.now();
  while (!delayedRequests_.empty() && delayedRequests_.begin()->first <= now) {
    auto& [request, listener] = delayedRequests_.begin()->second;
    queueRequest(RequestContext::create(request, listener));
    delayedRequests_.erase(delayedRequests_.begin());
  }
}

void HttpClient::processThrottledRequests() {
  std::vector<RequestContext> ready;
  {
    std::lock_guard lock(throttlerMutex_);
    ready = throttler_->throttledRequestsReadyToSend();
  }
  for (const auto& context : ready) queueRequest(context);
}

void HttpClient::processFinishedRequests() {
  std::unique_lock lock(listenerCallsMutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  listenerCalls_.remove_if([](const std::future<void>& call) {
    return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
}

void HttpClient::shutdown() {
  const bool wasShuttingDown = shuttingDown_.exchange(true);
  std::multimap<std::chrono::steady_clock::time_point, Delayed> dropped;
  {
    std::lock_guard lock(delayedMutex_);
    dropped.swap(delayedRequests_);
  }
  // Their callers may be waiting for an answer.
  for (const auto& [time, delayed] : dropped) cancel(RequestContext::create(delayed.first, delayed.second));
  if (!wasShuttingDown && eTagSuffix_) vacuumETags();
}

void HttpClient::vacuumETags() {
  Logger::Info("Vacuuming the ETags database.");
  try {
    etags_caching::ETagsDb db("Vacuum at shutdown", *eTagSuffix_);
    if (db.session().isTransaction()) db.session().commit();
    sql_fundamentals::vacuum(db.session());
  } catch (const std::exception& error) {
    Logger::Error("Error while vacuuming the ETags database. {}", error_handling::shortErrorMessage(error));
  }
}

void HttpClient::onPerformRequest(const RequestContext& performed,
                                  fundamentals::SharedQtPtr<QNetworkAccessManager> manager) {
  RequestContext context = performed;
  {
    std::lock_guard lock(throttlerMutex_);
    if (throttler_->throttleRequest(context)) return;
  }
  if (context.listener()) {
    guardListener("HttpClient::performRequest -> ResponseListener::onStarted",
                  [&context] { context.listener()->onStarted(context.request()); });
  }
  lookUpETag(context);
  send(context, *manager);
}

void HttpClient::lookUpETag(RequestContext& context) {
  etags_caching::ETag entry(etags_caching::tags::ShouldHashUrlTag{}, context.url(), "", QByteArray(),
                            std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
  if (eTagSuffix_ && shouldCacheRequest(context.request())) {
    const auto& url = context.urlForLogs();
    const auto& hash = entry.requestUrlHash();
    try {
      etags_caching::ETagsDb db("HttpClient::onPerformRequest Retrieve ETag for " + url, *eTagSuffix_);
      if (sql_fundamentals::hasEntry(db.session(), entry)) {
        db.session() >> entry;
        Logger::ChannelInfo(httpTrafficChannel, "Found ETag '{}' for request '{}' (hash={}).", entry.eTag(), url, hash);
      } else {
        Logger::ChannelInfo(httpTrafficChannel, "Request '{}' (hash={}) has no ETag stored. Proceeding without it.",
                            url, hash);
      }
    } catch (const std::exception& error) {
      Logger::Error("Failed to retrieve ETag for request '{}' (hash={}): {}. Proceeding without ETag.", url, hash,
                    error_handling::shortErrorMessage(error));
      entry = etags_caching::ETag(etags_caching::tags::ShouldHashUrlTag{}, context.url(), "", QByteArray(),
                                  entry.requestedAt());
    }
  }
  context.setETag(entry);
}

void HttpClient::send(RequestContext& context, QNetworkAccessManager& manager) {
  const auto type = context.request().type();
  try {
    context.markStarted();
    if (context.request().path.isEmpty()) {
      const auto filled = context.fillRequest();
      if (HttpRequest::isError(filled)) {
        context.setErrorType(toResponseListenerError(filled));
        onFinishedReply(context);
        return;
      }
    }
    auto& request = context.request();
    if (request.currentState()->isAbortedOrPaused()) {
      Logger::Debug("Request ID {} was aborted or paused since the request was scheduled.", request.requestId());
      onFinishedReply(context);
      return;
    }
    const auto pending = selector_.selectQueue(type).size();
    Logger::ChannelInfo(httpTrafficChannel, "Sending {} priority request, ID {} -- {}, with {} pending.", type,
                        request.requestId(), context.urlForLogs(), pending);
    if (context.eTag()) context.setETag(*context.eTag());

    QNetworkRequest qtRequest(QUrl(QString::fromStdString(context.url()), QUrl::TolerantMode));
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    qtRequest.setMaximumRedirectsAllowed(10);
    qtRequest.setTransferTimeout(static_cast<int>(request.timeout * 1000));
    qtRequest.setPriority(toQtPriority(request.priority));
    switch (request.method) {
      case HttpMethod::Post:
      case HttpMethod::Put:
      case HttpMethod::Delete:
        qtRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        qtRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.content.size());
        break;
      case HttpMethod::Get:
      case HttpMethod::Head:
        break;
      default:
        throw std::logic_error(fmt::format("Unsupported http method {}", static_cast<int>(request.method)));
    }
    context.replaceRequestHeader("X-Send-Time", currentTimeZarnFormat());
    for (const auto& [name, value] : request.headers.headers) {
      qtRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    if (preferences::environment_preferences::isLoggingChannelOnLevelEnabled(httpTrafficChannel, infoLevel)) {
      Logger::ChannelInfo(httpTrafficChannel, "{}", request);
    }

    fundamentals::UniqueQtPtr<QNetworkReply> reply;
    switch (request.method) {
      case HttpMethod::Get:
        reply.reset(manager.get(qtRequest));
        break;
      case HttpMethod::Head:
        reply.reset(manager.head(qtRequest));
        break;
      case HttpMethod::Post:
        reply.reset(manager.post(qtRequest, request.content));
        break;
      case HttpMethod::Put:
        reply.reset(manager.put(qtRequest, request.content));
        break;
      case HttpMethod::Delete:
        // The plain delete sends no body, though the length of the content was announced.
        reply.reset(request.content.isEmpty() ? manager.deleteResource(qtRequest)
                                              : manager.sendCustomRequest(qtRequest, "DELETE", request.content));
        break;
      default:
        throw std::logic_error(fmt::format("Unsupported http method {}.", static_cast<int>(request.method)));
    }
    reply->setParent(nullptr);

    if (request.currentState()->isAbortedOrPaused()) {
      Logger::Info("Request was aborted after send request.");
      context.setErrorType(ErrorType::BrokenDueToPauseOrAbort);
      reply->abort();
      onFinishedReply(context);
      return;
    }
    emit replyReady(reply, context, eTagSuffix_);
  } catch (const std::exception& error) {
    handleResponseException(context, error, selector_.isActive(type));
    onFinishedReply(context);
  }
}

void HttpClient::onFinishedReply(const RequestContext& context) {
  if (context.response().statusCode == HttpStatusCode::NotAcceptable) emit receivedNotAcceptableResponse();
  {
    std::lock_guard lock(throttlerMutex_);
    throttler_->onFinishedRequest(context);
  }
  if (!context.listener()) return;
  std::lock_guard lock(listenerCallsMutex_);
  listenerCalls_.push_back(std::async(std::launch::async, [context] {
    auto& listener = *context.listener();
    if (context.request().currentState()->isAborted()) {
      listener.onError(context.request(), ErrorType::BrokenDueToPauseOrAbort, context.response());
    } else if (!context.errorType()) {
      listener.onResponse(context.request(), context.response());
    } else {
      listener.onError(context.request(), *context.errorType(), context.response());
    }
  }));
}

}  // namespace tavrel::http::internals
