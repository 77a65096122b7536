#pragma once
// What a client reads from a failed response: the JSON error body ("error" and
// "error_description") and the retry advice (retry after no response, a redirection or a
// server error, at the "Retry-After" time when the response names one).
//
//   zarn::ErrorResponse error(response);
//   logger.Warning("Failed to get token: %s", error.ToString().c_str());
//   zarn::RetryHint hint(response, zarn::TimeProvider::GetInstance());
//   if (hint.retry) scheduleRetryAt(hint.time);      // time 0: whenever the caller likes
//
// Neither ever fails: a body that is not JSON is kept as a parse error and shown masked.

#include <string>

#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class HttpResponse;
class ITimeProvider;

class ErrorResponse {
public:
  explicit ErrorResponse(const HttpResponse& response);

  // "(error name missing)" when the body named none.
  std::string GetErrorName() const;
  // "(error description missing)" when the body gave none.
  std::string GetErrorDescription() const;
  // "name: description", or "Invalid error response: ..., raw=" and the masked body.
  std::string ToString() const;

private:
  std::string errorName_;
  std::string errorDescription_;
  std::string parseError_;
  std::string rawContent_;
};

class RetryHint {
public:
  RetryHint(bool advised, Time retryTime) : retry(advised), time(retryTime) {}
  RetryHint(const HttpResponse& response, const ITimeProvider& timeProvider);

  bool retry = false;
  Time time;
};

}  // namespace zarn
