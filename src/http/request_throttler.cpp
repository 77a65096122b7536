#include "http/request_throttler.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <random>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "fundamentals/optional_formatter.h"
#include "fundamentals/random_seed.h"
#include "http/http_constants.h"
#include "service_library/logger.h"

namespace tavrel::http::internals {
namespace {

using service_library::Logger;

bool isSuccess(const RequestContext& context) { return context.response().isSuccess(); }

}  // namespace

void AggregateRequestThrottler::addRequestThrottler(std::unique_ptr<RequestThrottler> throttler) {
  throttlers_.push_back(std::move(throttler));
}

bool AggregateRequestThrottler::throttleRequest(const RequestContext& context) {
  return std::any_of(throttlers_.begin(), throttlers_.end(),
                     [&context](const auto& throttler) { return throttler->throttleRequest(context); });
}

std::vector<RequestContext> AggregateRequestThrottler::throttledRequestsReadyToSend() {
  std::vector<RequestContext> ready;
  for (const auto& throttler : throttlers_) {
    auto released = throttler->throttledRequestsReadyToSend();
    std::move(released.begin(), released.end(), std::back_inserter(ready));
  }
  return ready;
}

void AggregateRequestThrottler::onFinishedRequest(const RequestContext& context) {
  for (const auto& throttler : throttlers_) throttler->onFinishedRequest(context);
}

std::vector<RequestContext> AggregateRequestThrottler::takeAllThrottledRequests() {
  std::vector<RequestContext> held;
  for (const auto& throttler : throttlers_) {
    auto taken = throttler->takeAllThrottledRequests();
    std::move(taken.begin(), taken.end(), std::back_inserter(held));
  }
  return held;
}

BasicRequestThrottler::BasicRequestThrottler(const fundamentals::SteadyClock& steadyClock,
                                             const fundamentals::SystemClock& systemClock,
                                             RetryAfterGenerator retryAfterGenerator)
    : steadyClock_(steadyClock), systemClock_(systemClock), retryAfterGenerator_(std::move(retryAfterGenerator)) {}

RetryAfterTime BasicRequestThrottler::nowInSeconds() const {
  return std::chrono::time_point_cast<std::chrono::seconds>(systemClock_.now());
}

bool BasicRequestThrottler::shouldThrottleRequest(const RequestContext& context, const std::string& key) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return false;
  const auto& entry = found->second;
  if (entry.releasedIds.contains(context.request().requestId())) return false;
  if (!entry.queue.empty()) return true;
  if (!entry.retryAfter) return false;
  return systemClock_.now() < *entry.retryAfter;
}

bool BasicRequestThrottler::throttleRequest(const RequestContext& context) {
  const std::string key = throttledKey(context);
  if (!shouldThrottleRequest(context, key)) return false;
  auto& entry = entries_.at(key);
  Logger::ChannelInfo(httpTrafficChannel,
                      "Throttling request [{}] for '{}': retry after={:`null`%FT%T%z}, queue size={}, waiting for "
                      "control request={}",
                      context.request().requestId(), key, entry.retryAfter, entry.queue.size(),
                      entry.waitingForControlRequest);
  entry.queue.push_back(context);
  return true;
}

std::vector<RequestContext> BasicRequestThrottler::throttledRequestsReadyToSend() {
  std::vector<RequestContext> ready;
  for (auto& [key, entry] : entries_) {
    if (!entry.retryAfter) {
      releaseReadyRequests(key, entry, ready);
      continue;
    }
    if (systemClock_.now() < *entry.retryAfter || entry.waitingForControlRequest) {
      Logger::ChannelTrace(
          httpTrafficChannel,
          "Skipping dequeuing requests for '{}': retry after={:%FT%T%z}, waiting for control request={}", key,
          *entry.retryAfter, entry.waitingForControlRequest);
    } else if (!entry.queue.empty()) {
      RequestContext control = std::move(entry.queue.front());
      entry.queue.pop_front();
      Logger::ChannelInfo(httpTrafficChannel, "Dequeuing a control request [{}] for '{}' after being throttled.",
                          control.request().requestId(), key);
      entry.releasedIds.insert(control.request().requestId());
      entry.waitingForControlRequest = true;
      ready.push_back(std::move(control));
    } else {
      Logger::ChannelTrace(httpTrafficChannel, "Skipping dequeuing requests for '{}', because there are none.", key);
    }
  }
  std::erase_if(entries_, [](const auto& item) { return item.second.queue.empty() && !item.second.retryAfter; });
  return ready;
}

// Paced from the key's last finished request: what was released since then counts against the pace.
void BasicRequestThrottler::releaseReadyRequests(const std::string& key, ThrottledRequests& entry,
                                                 std::vector<RequestContext>& ready) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(entry.stopwatch.elapsed()).count();
  const std::uint64_t allowed =
      numberOfReadyRequestsToDequeue(static_cast<std::uint64_t>(std::max<long long>(0, elapsed)));
  const std::uint64_t due = allowed > entry.releasedSinceFinish ? allowed - entry.releasedSinceFinish : 0;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(entry.queue.size(), due));
  for (std::size_t index = 0; index < count; ++index) {
    entry.releasedIds.insert(entry.queue.front().request().requestId());
    ready.push_back(std::move(entry.queue.front()));
    entry.queue.pop_front();
  }
  entry.releasedSinceFinish += count;
  Logger::ChannelInfo(httpTrafficChannel, "Dequeued {} ready request(s) for '{}'.", count, key);
}

std::vector<RequestContext> BasicRequestThrottler::takeAllThrottledRequests() {
  std::vector<RequestContext> held;
  for (auto& [key, entry] : entries_) std::move(entry.queue.begin(), entry.queue.end(), std::back_inserter(held));
  entries_.clear();
  return held;
}

void BasicRequestThrottler::onFinishedRequest(const RequestContext& context) {
  const std::string key = throttledKey(context);
  const auto found = entries_.find(key);
  ThrottledRequests* entry = found == entries_.end() ? nullptr : &found->second;
  if (entry) {
    entry->waitingForControlRequest = false;
    entry->stopwatch.reset();
    entry->stopwatch.start();
    entry->releasedSinceFinish = 0;
    entry->releasedIds.erase(context.request().requestId());
  }
  if (isSuccess(context)) {
    onSuccessfulRequest(context, key, entry);
  } else {
    onFailedRequest(context, key, entry);
  }
}

void BasicRequestThrottler::onSuccessfulRequest(const RequestContext& context, const std::string& key,
                                                ThrottledRequests* entry) {
  if (!entry) return;
  Logger::ChannelTrace(httpTrafficChannel, "Received a successful response [{}] for '{}'. Resetting retry after.",
                       context.response().requestId, key);
  entry->retryAfter.reset();
}

void BasicRequestThrottler::throttleFurtherRequests(const std::string& key, const RequestContext& context) {
  auto entry = entries_.try_emplace(key, steadyClock_).first;
  auto& throttled = entry->second;
  throttled.releasedIds.clear();
  const auto now = nowInSeconds();
  const auto header = context.response().retryAfter();
  fundamentals::Optional<RetryAfterTime> retryAfter;
  if (header) retryAfter = parseRetryAfter(*header, now);
  if (!retryAfter) {
    const auto nowMicroseconds = std::chrono::time_point_cast<std::chrono::microseconds>(systemClock_.now());
    retryAfter = std::chrono::time_point_cast<std::chrono::seconds>(nowMicroseconds + retryAfterGenerator_());
  }
  throttled.retryAfter = retryAfter;
  Logger::ChannelWarning(httpTrafficChannel,
                         "Request [{}] failed with code {:`<null>`c}. Further requests to '{}' will be throttled until "
                         "at least '{:%FT%T%z}' (Retry-After header exists={}).",
                         context.request().requestId(), context.response().statusCode, key, *retryAfter,
                         header.has_value());
}

std::string EndpointRequestThrottler::throttledKey(const RequestContext& context) const {
  return fmt::format("{}/{}", context.request().endpoint.host, context.request().path.toStdString());
}

void EndpointRequestThrottler::onFailedRequest(const RequestContext& context, const std::string& key,
                                               ThrottledRequests*) {
  const auto& status = context.response().statusCode;
  const bool triggering = status && (*status == HttpStatusCode::TooManyRequests ||
                                     (static_cast<int>(*status) >= 500 && *status != HttpStatusCode::SiteIsOverloaded));
  if (triggering) {
    throttleFurtherRequests(key, context);
    return;
  }
  Logger::ChannelDebug(
      httpTrafficChannel,
      "Request [{}] failed with code {:`<null>`c}. Nothing to be done by the endpoint request throttler.",
      context.request().requestId(), status);
}

// One request per full 250 ms since the key's last finished request.
std::uint64_t EndpointRequestThrottler::numberOfReadyRequestsToDequeue(std::uint64_t elapsedMilliseconds) const {
  return elapsedMilliseconds / 250;
}

std::string ServiceOverloadRequestThrottler::throttledKey(const RequestContext& context) const {
  return context.request().endpoint.host;
}

void ServiceOverloadRequestThrottler::onFailedRequest(const RequestContext& context, const std::string& key,
                                                      ThrottledRequests* entry) {
  const auto& status = context.response().statusCode;
  if (status == HttpStatusCode::SiteIsOverloaded) {
    throttleFurtherRequests(key, context);
  } else if (!entry) {
    Logger::ChannelTrace(
        httpTrafficChannel,
        "Request [{}] failed with code {:`<null>`c}. Nothing to be done by the service overload request throttler.",
        context.request().requestId(), status);
  } else {
    Logger::ChannelTrace(httpTrafficChannel,
                         "Received a response [{}] for '{}' with status code {:`<null>`c} other than {}. Resetting "
                         "retry after.",
                         context.response().requestId, key, status, 529);
    entry->retryAfter.reset();
  }
}

std::uint64_t ServiceOverloadRequestThrottler::numberOfReadyRequestsToDequeue(std::uint64_t) const {
  return std::numeric_limits<std::uint64_t>::max();
}

RetryAfterGenerator createRandomRetryAfterGenerator(std::chrono::seconds minimum, std::chrono::seconds maximum) {
  auto engine = std::make_shared<std::mt19937_64>(fundamentals::drawRandomSeed());
  std::uniform_int_distribution<std::chrono::seconds::rep> distribution(minimum.count(), maximum.count());
  return [engine, distribution]() mutable { return std::chrono::seconds(distribution(*engine)); };
}

fundamentals::Optional<RetryAfterTime> parseRetryAfter(const std::string& value, RetryAfterTime now) {
  if (value.empty()) {
    Logger::Error("Failed to parse Retry-After value because it's empty.");
    return fundamentals::nullopt;
  }
  errno = 0;
  char* end = nullptr;
  const long long seconds = std::strtoll(value.c_str(), &end, 10);
  if (end == value.c_str() || errno == ERANGE) {
    Logger::Error("Failed to convert Retry-After value '{}' to integer: {}", value,
                  end == value.c_str() ? "no digits" : "out of range");
    return fundamentals::nullopt;
  }
  if (*end != '\0') {
    Logger::Error("Failed to parse Retry-After value '{}', because it contains more than just the expected integer.",
                  value);
    return fundamentals::nullopt;
  }
  return now + std::chrono::seconds(seconds);
}

}  // namespace tavrel::http::internals
