#pragma once
// The base of the backend wrappers: blocking fetches of one answer and of paged listings over an
// authenticated sender, ended quietly by an abort signal.
//
//   class FriendsApi : public ResponseFetcher {
//   public:
//     using ResponseFetcher::ResponseFetcher;
//     std::vector<Friend> friends() {
//       std::vector<Friend> result;
//       fetchAndParsePaginatedResponse(
//           [](const Optional<std::string>& token) { return friendsRequest(token); },
//           [&](const Poco::JSON::Object& item) { result.push_back(Friend::fromJson(item)); return true; });
//       return result;
//     }
//   };
//
// Failures are `ResponseFetcherError`; an abort returns what was delivered so far.

#include <functional>
#include <string>
#include <string_view>

#include <QString>

#include "error_handling/traced_error.h"
#include "fundamentals/optional.h"
#include "http/http_status_code.h"

namespace Poco::JSON {
class Object;
}  // namespace Poco::JSON

namespace tavrel::fundamentals {
class AbortSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::json {
class Object;
}  // namespace tavrel::json

namespace tavrel::http {

class AuthenticatedRequestSender;
class HttpRequest;
class HttpResponse;
enum class RetryPolicy : std::int32_t;

class ResponseFetcherError : public error_handling::TracedError {
public:
  // "Failed performing request '{path}'[ with HTTP {status}]."
  ResponseFetcherError(const QString& path, fundamentals::Optional<HttpStatusCode> status);
  // "Failed performing request '{path}'. Error: {error}."
  ResponseFetcherError(const QString& path, const std::string& error);
  ResponseFetcherError(const QString& path, const std::string& error, const std::exception& cause);
  ResponseFetcherError(const QString& path, const fundamentals::Optional<std::string>& error,
                       fundamentals::Optional<HttpStatusCode> status);

  fundamentals::Optional<HttpStatusCode> status;
};

class ResponseFetcher {
public:
  using PageTokenRequestFactory = std::function<HttpRequest(const fundamentals::Optional<std::string>&)>;
  using PocoItemParser = std::function<bool(const Poco::JSON::Object&)>;
  using ItemParser = std::function<bool(const json::Object&)>;

  ResponseFetcher(AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal);
  virtual ~ResponseFetcher() = default;

  // The answer whatever its status; empty when aborted.
  HttpResponse fetchResponse(HttpRequest& request, RetryPolicy policy);
  // Pages chained by "next_page_token"; items of the array "items" go to the parser until it
  // answers false. A token named twice ends the listing with an error.
  void fetchAndParsePaginatedResponse(const PageTokenRequestFactory& requestFactory, const PocoItemParser& itemParser);
  // Pages numbered from the first (no argument) to the count in `totalPagesKey` less one.
  void fetchAndParseNumberedPaginatedResponse(const PageTokenRequestFactory& requestFactory,
                                              const ItemParser& itemParser, std::string_view itemsKey,
                                              std::string_view totalPagesKey);

protected:
  const fundamentals::AbortSignal& abortSignal;
  AuthenticatedRequestSender& sender;
};

}  // namespace tavrel::http
