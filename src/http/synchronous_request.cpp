#include "http/synchronous_request.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/chrono.h>

#include "fundamentals/abort_signal.h"
#include "fundamentals/optional_formatter.h"
#include "fundamentals/pause_signal.h"
#include "http/http_constants.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "service_library/logger.h"
#include "threads/current_thread.h"

namespace tavrel::http {

using fundamentals::AbortSignal;
using fundamentals::Optional;
using fundamentals::PauseSignal;
using fundamentals::SteadyClock;
using service_library::Logger;

namespace {

constexpr std::chrono::milliseconds syncPollInterval{100};

// One attempt's view of the sender's callbacks; the waiting thread reads it under the mutex.
class SyncResponseListener : public ResponseListener {
public:
  void onStarted(const HttpRequest&) override {
    std::lock_guard lock(mutex);
    outcome = SyncOutcome::Started;
  }
  void onResponse(const HttpRequest& sent, const HttpResponse& received) override {
    std::lock_guard lock(mutex);
    request = sent;
    response = received;
    outcome = SyncOutcome::Responded;
  }
  void onError(const HttpRequest& sent, const ErrorType& type, const Optional<HttpResponse>& received) override {
    std::lock_guard lock(mutex);
    request = sent;
    if (received) response = *received;
    error = type;
    outcome = SyncOutcome::Failed;
  }

  SyncOutcome currentOutcome() {
    std::lock_guard lock(mutex);
    return outcome;
  }

  std::mutex mutex;
  Optional<HttpRequest> request;
  HttpResponse response;
  SyncOutcome outcome = SyncOutcome::Waiting;
  Optional<ErrorType> error;
};

void sleepWhile(const std::function<bool()>& condition) {
  while (condition()) std::this_thread::sleep_for(syncPollInterval);
}

}  // namespace

UnexpectedHttpStatus::UnexpectedHttpStatus(const std::string& message, Optional<HttpStatusCode> status)
    : TracedError(fmt::format("{} (HTTP {})", message, status)), status(status) {}

namespace synchronous_request {

std::uint8_t attemptsOf(RetryPolicy policy) {
  switch (policy) {
    case RetryPolicy::FiveAttempts:
      return 5;
    case RetryPolicy::TenAttempts:
      return 10;
    default:
      return 1;
  }
}

namespace internals {

std::chrono::milliseconds backOffDelay(AttemptCounter counter) {
  if (counter.remaining == 0) return std::chrono::milliseconds(0);
  constexpr std::int64_t limit = 30'000;
  std::int64_t delay = 250;
  for (int made = 0; made < counter.total - counter.remaining && delay < limit; ++made) delay *= 4;
  return std::chrono::milliseconds(std::min(delay, limit));
}

void sleepBeforeRetrying(AttemptCounter counter, const AbortSignal& abortSignal, const SteadyClock& clock) {
  if (counter.remaining == 0 || abortSignal) return;
  const auto delay = backOffDelay(counter);
  Logger::ChannelInfo(httpTrafficChannel, "Sleeping for {} before retrying a synchronous request.", delay);
  const auto start = clock.now();
  sleepWhile([&] {
    return !abortSignal && std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start) < delay;
  });
}

}  // namespace internals

SyncOutcome makeRequest(RequestSender& sender, HttpRequest& request, HttpResponse& response, RetryPolicy policy,
                        const AbortSignal& abortSignal, const PauseSignal& pauseSignal, const SteadyClock& clock) {
  if (threads::CurrentThread().isMainThread()) Logger::Error("Synchronous request made from UI thread: {}", request);
  response = HttpResponse();
  const auto attempts = attemptsOf(policy);
  auto remaining = attempts;
  while (remaining > 0) {
    --remaining;
    if (abortSignal) return SyncOutcome::Failed;
    // A timed-out attempt aborted the previous state; each attempt goes out afresh.
    request.renewState();
    auto listener = std::make_shared<SyncResponseListener>();
    sender.sendRequest(request, listener);

    sleepWhile([&] { return listener->currentOutcome() == SyncOutcome::Waiting && !abortSignal; });
    bool timedOut = false;
    const auto start = clock.now();
    sleepWhile([&] {
      if (listener->currentOutcome() != SyncOutcome::Started || abortSignal) return false;
      if (request.timeout != 0 &&
          std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start).count() >= request.timeout) {
        timedOut = true;
        return false;
      }
      return true;
    });
    Optional<ResponseListener::ErrorType> error;
    {
      std::lock_guard lock(listener->mutex);
      error = listener->error;
    }
    if (!timedOut) timedOut = error == ResponseListener::ErrorType::Timeout;

    if (pauseSignal) {
      Logger::ChannelInfo(httpTrafficChannel, "SynchronousRequest: requesting is going to sleep due to a pause.");
      fundamentals::waitWhenPaused(pauseSignal, clock, syncPollInterval, [&] { return !abortSignal; });
      if (!abortSignal) {
        remaining = attempts;
        continue;
      }
    }
    if (abortSignal) return SyncOutcome::Failed;
    if (error == ResponseListener::ErrorType::BrokenDueToPauseOrAbort) return SyncOutcome::Failed;
    if (timedOut) {
      Logger::Warning(
          "SynchronousRequest: timeout {}s exceeded (remaining attempts {}) while requesting {:uo}. "
          "RequestId: {}.",
          request.timeout, remaining, request, request.requestId());
      request.currentState()->abort();
      internals::sleepBeforeRetrying({attempts, remaining}, abortSignal, clock);
      continue;
    }
    std::lock_guard lock(listener->mutex);
    if (listener->request) request = *listener->request;
    response = listener->response;
    response.requestId = request.requestId();
    return listener->outcome;
  }
  return SyncOutcome::Failed;
}

SyncOutcome makeRequest(RequestSender& sender, HttpRequest& request, HttpResponse& response, RetryPolicy policy,
                        const AbortSignal& abortSignal, const SteadyClock& clock) {
  return makeRequest(sender, request, response, policy, abortSignal, PauseSignal::nonPauseable_, clock);
}

QByteArray makeRequestExpectHttpOk(RequestSender& sender, HttpRequest& request, RetryPolicy policy,
                                   const AbortSignal& abortSignal, const PauseSignal& pauseSignal,
                                   const std::string& logToken) {
  const auto url = fmt::format("{:uo}", request);
  const auto attempts = attemptsOf(policy);
  int left = attempts - 1;
  Optional<HttpStatusCode> lastStatus;
  while (true) {
    if (left < 0) {
      Logger::Error("Attempt count exceeded while trying to get data for {} ({}) (code {})", logToken, url, lastStatus);
      throw UnexpectedHttpStatus(
          fmt::format("Failed to fetch data for {} ({}). Reason: Attempts count exceeded while trying to get data "
                      "(code {}).",
                      logToken, url, lastStatus),
          lastStatus);
    }
    HttpResponse response;
    const auto outcome = makeRequest(sender, request, response, RetryPolicy::SingleAttempt, abortSignal, pauseSignal,
                                     fundamentals::stdChronoClock<std::chrono::steady_clock>);
    if (abortSignal) return {};
    lastStatus = response.statusCode;
    if (outcome == SyncOutcome::Responded && response.statusCode == HttpStatusCode::Ok) return response.content;
    // No content is a complete answer, not a failed attempt.
    if (outcome == SyncOutcome::Responded && response.statusCode == HttpStatusCode::NoContent) return {};
    if (outcome == SyncOutcome::Failed || response.isSuccess()) {
      Logger::Warning("Timeout while fetching {} data ({}). Attempts remaining: {}.", logToken, url, left);
      internals::sleepBeforeRetrying({attempts, static_cast<std::uint8_t>(left)}, abortSignal,
                                     fundamentals::stdChronoClock<std::chrono::steady_clock>);
      --left;
      continue;
    }
    Logger::Error("{}, server error while trying to get access to URL {}, response code '{}'", logToken, url,
                  response.statusCode);
    throw UnexpectedHttpStatus(fmt::format("Failed to fetch data from {} ({}).", logToken, url), response.statusCode);
  }
}

}  // namespace synchronous_request

}  // namespace tavrel::http
