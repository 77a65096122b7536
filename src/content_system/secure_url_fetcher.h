#pragma once
// One secure-link or open-link call of the content system service, with its JSON reply; and
// the store of secure-link records some callers keep.
//
//   SecureUrlFetcher fetcher(sender, abort, pause);
//   Poco::JSON::Object::Ptr reply = fetcher.fetchNewSecureUrl(20, request);   // null when aborted
//   if (doesHttpResponseMeanExpiredSecureUrl(response.statusCode)) ...        // 403, 301, 302, 307
//
// `fetchNewSecureUrl` retries calls that time out; 403 and redirects throw
// `NotAuthorizedError`, other failed answers and bodies that are no JSON object
// `ServerProblemError`, and a last timed-out attempt `ConnectionProblemError`.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "http/http_status_code.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class HttpRequest;
class HttpResponse;
class RequestSender;
}  // namespace tavrel::http

namespace tavrel::content_system::internals {

bool doesHttpResponseMeanExpiredSecureUrl(const fundamentals::Optional<http::HttpStatusCode>& status);
// The status of an answer as logs and error texts show it; "<NULL>" when none came.
std::string responseStatusText(const http::HttpResponse& response);

class SecureUrlFetcher {
public:
  SecureUrlFetcher(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                   const fundamentals::PauseSignal& pause);

  // `attempts` at least 1; each attempt makes up to ten tries of the HTTP stack.
  Poco::JSON::Object::Ptr fetchNewSecureUrl(std::uint8_t attempts, http::HttpRequest& request) const;

private:
  http::RequestSender& sender_;
  const fundamentals::AbortSignal& abort_;
  const fundamentals::PauseSignal& pause_;
};

struct SecureUrlInfo {
  SecureUrlInfo() = default;
  SecureUrlInfo(fundamentals::ProductId productId, bool dependency)
      : productId(std::move(productId)), dependency(dependency) {}

  fundamentals::ProductId productId;
  std::string firstText;
  std::string secondText;
  bool dependency = false;
};

struct SecureUrlQuery {
  fundamentals::ProductId productId;
  bool dependency = false;
};

// At most one record per product id and dependency flag; thread-safe.
class SecureUrlCache {
public:
  void addItem(const SecureUrlInfo& item);
  void removeItem(const SecureUrlInfo& item);
  fundamentals::Optional<SecureUrlInfo> findBinaryFileInCache(const SecureUrlQuery& query) const;
  std::string dumpContents() const;

private:
  mutable std::mutex mutex_;
  std::vector<SecureUrlInfo> items_;
};

}  // namespace tavrel::content_system::internals
