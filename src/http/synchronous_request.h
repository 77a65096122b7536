#pragma once
// Blocking requests over the asynchronous HTTP stack: send, wait with a time-out, retry
// time-outs with a growing back-off, honour abort and pause signals.
//
//   HttpResponse response;
//   const auto outcome = synchronous_request::makeRequest(sender, request, response, RetryPolicy::FiveAttempts,
//                                                        abortSignal,
//                                                        fundamentals::stdChronoClock<std::chrono::steady_clock>);
//   if (outcome == SyncOutcome::Responded && response.isSuccess()) use(response.content);
//
//   // The body of a 200 answer, or UnexpectedHttpStatus:
//   const auto body = synchronous_request::makeRequestExpectHttpOk(sender, request, RetryPolicy::TenAttempts,
//                                                                 abortSignal, pauseSignal, "games database");
//
// Calls block their thread (calls from the main thread are logged as errors): use worker threads.

#include <chrono>
#include <cstdint>
#include <string>

#include <QByteArray>

#include "error_handling/traced_error.h"
#include "fundamentals/optional.h"
#include "fundamentals/simple_clock.h"
#include "http/http_status_code.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {

class HttpRequest;
class HttpResponse;
class RequestSender;

enum class RetryPolicy : std::int32_t { SingleAttempt = 0, FiveAttempts = 1, TenAttempts = 2 };

// Also the progress of one attempt; `makeRequest` returns `Responded` or `Failed`.
enum class SyncOutcome : std::int32_t { Waiting = 0, Started = 1, Responded = 2, Failed = 3 };

// "{message} (HTTP {status})".
class UnexpectedHttpStatus : public error_handling::TracedError {
public:
  UnexpectedHttpStatus(const std::string& message, fundamentals::Optional<HttpStatusCode> status);

  fundamentals::Optional<HttpStatusCode> status;
};

namespace synchronous_request {

// 1, 5 or 10; any other value gives 1.
std::uint8_t attemptsOf(RetryPolicy policy);

// Sends until an answer or a failure other than a time-out arrives, or the attempts are used.
// The request is updated with what the sender added; the response gets the answer, or the
// answer that came with a failure.
SyncOutcome makeRequest(RequestSender& sender, HttpRequest& request, HttpResponse& response, RetryPolicy policy,
                        const fundamentals::AbortSignal& abortSignal, const fundamentals::PauseSignal& pauseSignal,
                        const fundamentals::SteadyClock& clock);
SyncOutcome makeRequest(RequestSender& sender, HttpRequest& request, HttpResponse& response, RetryPolicy policy,
                        const fundamentals::AbortSignal& abortSignal, const fundamentals::SteadyClock& clock);

// The body of a 200 answer (empty for 204); empty when aborted. Other 2xx answers and failures
// are retried; anything else throws `UnexpectedHttpStatus`, and so do used-up attempts.
QByteArray makeRequestExpectHttpOk(RequestSender& sender, HttpRequest& request, RetryPolicy policy,
                                   const fundamentals::AbortSignal& abortSignal,
                                   const fundamentals::PauseSignal& pauseSignal, const std::string& logToken);

namespace internals {

struct AttemptCounter {
  std::uint8_t total;
  std::uint8_t remaining;
};

// 250 ms times 4 to the power of the attempts made, at most 30 s; nothing when none remain.
std::chrono::milliseconds backOffDelay(AttemptCounter counter);
void sleepBeforeRetrying(AttemptCounter counter, const fundamentals::AbortSignal& abortSignal,
                         const fundamentals::SteadyClock& clock);

}  // namespace internals

}  // namespace synchronous_request

}  // namespace tavrel::http
