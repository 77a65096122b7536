#pragma once
// Holding back requests to services that said they are overloaded or rate-limited.
//
// Each HTTP client asks its throttler, just before sending, whether a request must wait; held
// requests come back through `throttledRequestsReadyToSend`, and every finished request tells the
// throttler whether to start, keep or end a throttling period. `ServiceOverloadRequestThrottler`
// reacts to 529 and holds a whole host; `EndpointRequestThrottler` reacts to 429 and other server
// errors and holds one host and path. A period lasts until the "Retry-After" time (delta seconds)
// or 30 to 60 s; then one control request goes out alone, and its success releases the rest (all
// at once for a host, one per 250 ms for an endpoint).
//
//   AggregateRequestThrottler throttler;
//   throttler.addRequestThrottler(std::make_unique<ServiceOverloadRequestThrottler>(steady, system, generator));
//   if (!throttler.throttleRequest(context)) send(context);
//   ...
//   throttler.onFinishedRequest(finishedContext);
//   for (auto& ready : throttler.throttledRequestsReadyToSend()) queue(ready);
//
// Throttlers are not thread-safe; the HTTP client calls them under its own mutex.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fundamentals/optional.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/stopwatch.h"
#include "http/request_context.h"

namespace tavrel::http::internals {

using RetryAfterGenerator = std::function<std::chrono::seconds()>;
using RetryAfterTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>;

class RequestThrottler {
public:
  virtual ~RequestThrottler() = default;
  // True when the throttler keeps the request; the caller then does nothing more with it.
  virtual bool throttleRequest(const RequestContext& context) = 0;
  virtual std::vector<RequestContext> throttledRequestsReadyToSend() = 0;
  virtual void onFinishedRequest(const RequestContext& context) = 0;
  // Gives up every held request, so that the client can answer them when it shuts down.
  virtual std::vector<RequestContext> takeAllThrottledRequests() = 0;
};

class AggregateRequestThrottler : public RequestThrottler {
public:
  void addRequestThrottler(std::unique_ptr<RequestThrottler> throttler);
  // Asks the members in order; a request held by one is never shown to the next.
  bool throttleRequest(const RequestContext& context) override;
  std::vector<RequestContext> throttledRequestsReadyToSend() override;
  void onFinishedRequest(const RequestContext& context) override;
  std::vector<RequestContext> takeAllThrottledRequests() override;

private:
  std::vector<std::unique_ptr<RequestThrottler>> throttlers_;
};

class BasicRequestThrottler : public RequestThrottler {
public:
  struct ThrottledRequests {
    explicit ThrottledRequests(const fundamentals::SteadyClock& clock) : stopwatch(clock) {}

    std::deque<RequestContext> queue;
    // Handed back and not finished yet: they pass unhindered.
    std::unordered_set<std::uint64_t> releasedIds;
    fundamentals::Optional<RetryAfterTime> retryAfter;
    // Time since the key's last finished request.
    fundamentals::Stopwatch stopwatch;
    // Requests released since the stopwatch last started.
    std::uint64_t releasedSinceFinish = 0;
    bool waitingForControlRequest = false;
  };

  BasicRequestThrottler(const fundamentals::SteadyClock& steadyClock, const fundamentals::SystemClock& systemClock,
                        RetryAfterGenerator retryAfterGenerator);

  bool throttleRequest(const RequestContext& context) override;
  std::vector<RequestContext> throttledRequestsReadyToSend() override;
  void onFinishedRequest(const RequestContext& context) override;
  std::vector<RequestContext> takeAllThrottledRequests() override;

protected:
  virtual std::string throttledKey(const RequestContext& context) const = 0;
  virtual void onFailedRequest(const RequestContext& context, const std::string& key, ThrottledRequests* entry) = 0;
  virtual void onSuccessfulRequest(const RequestContext& context, const std::string& key, ThrottledRequests* entry);
  // How many requests may have left since the key's last finished request.
  virtual std::uint64_t numberOfReadyRequestsToDequeue(std::uint64_t elapsedMilliseconds) const = 0;

  // Starts (or restarts) the key's throttling period from the response's Retry-After or a random time.
  void throttleFurtherRequests(const std::string& key, const RequestContext& context);

private:
  bool shouldThrottleRequest(const RequestContext& context, const std::string& key) const;
  void releaseReadyRequests(const std::string& key, ThrottledRequests& entry, std::vector<RequestContext>& ready);
  RetryAfterTime nowInSeconds() const;

  const fundamentals::SteadyClock& steadyClock_;
  const fundamentals::SystemClock& systemClock_;
  std::unordered_map<std::string, ThrottledRequests> entries_;
  RetryAfterGenerator retryAfterGenerator_;
};

// Key "{host}/{path}"; 429 and server errors other than 529.
class EndpointRequestThrottler : public BasicRequestThrottler {
public:
  using BasicRequestThrottler::BasicRequestThrottler;

protected:
  std::string throttledKey(const RequestContext& context) const override;
  void onFailedRequest(const RequestContext& context, const std::string& key, ThrottledRequests* entry) override;
  std::uint64_t numberOfReadyRequestsToDequeue(std::uint64_t elapsedMilliseconds) const override;
};

// Key "{host}"; 529 only, and any other answer ends the period.
class ServiceOverloadRequestThrottler : public BasicRequestThrottler {
public:
  using BasicRequestThrottler::BasicRequestThrottler;

protected:
  std::string throttledKey(const RequestContext& context) const override;
  void onFailedRequest(const RequestContext& context, const std::string& key, ThrottledRequests* entry) override;
  std::uint64_t numberOfReadyRequestsToDequeue(std::uint64_t elapsedMilliseconds) const override;
};

// Whole seconds, uniformly from `minimum` to `maximum`, from an engine seeded once from the
// process-wide random device.
RetryAfterGenerator createRandomRetryAfterGenerator(std::chrono::seconds minimum, std::chrono::seconds maximum);
// The delta-seconds form of "Retry-After" only; anything else is logged and gives nothing.
fundamentals::Optional<RetryAfterTime> parseRetryAfter(const std::string& value, RetryAfterTime now);

}  // namespace tavrel::http::internals
