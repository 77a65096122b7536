#include "http/response_fetcher.h"

#include <set>

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "fundamentals/abort_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/json_error.h"
#include "json/object.h"
#include "problem_reporter/problem_reporter.h"
#include "service_library/logger.h"

namespace tavrel::http {

using fundamentals::Optional;
using service_library::Logger;

namespace {

std::string fetcherErrorText(const QString& path, const Optional<std::string>& error,
                             const Optional<HttpStatusCode>& status) {
  auto text = "Failed performing request '" + path.toStdString() + "'";
  if (status) text += fmt::format(" with HTTP {:f}", *status);
  text += ".";
  if (error) text += " Error: " + *error + ".";
  return text;
}

// The page as a JSON object, or the fetcher's error.
json::Object pageObject(const HttpRequest& request, const HttpResponse& response) {
  if (!response.isSuccess()) throw ResponseFetcherError(request.path, response.statusCode);
  try {
    if (auto page = json::Object::fromBytes(response.content)) return *page;
  } catch (const std::exception&) {}
  throw ResponseFetcherError(request.path, std::string("Failed to deserialize response."));
}

}  // namespace

ResponseFetcherError::ResponseFetcherError(const QString& path, Optional<HttpStatusCode> status)
    : TracedError(fetcherErrorText(path, fundamentals::nullopt, status)), status(status) {}

ResponseFetcherError::ResponseFetcherError(const QString& path, const std::string& error)
    : TracedError(fetcherErrorText(path, error, fundamentals::nullopt)) {}

ResponseFetcherError::ResponseFetcherError(const QString& path, const std::string& error, const std::exception& cause)
    : TracedError(fetcherErrorText(path, error, fundamentals::nullopt), cause) {}

ResponseFetcherError::ResponseFetcherError(const QString& path, const Optional<std::string>& error,
                                           Optional<HttpStatusCode> status)
    : TracedError(fetcherErrorText(path, error, status)), status(status) {}

ResponseFetcher::ResponseFetcher(AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal)
    : abortSignal(abortSignal), sender(sender) {}

HttpResponse ResponseFetcher::fetchResponse(HttpRequest& request, RetryPolicy policy) {
  HttpResponse response;
  const auto outcome = synchronous_request::makeRequest(sender, request, response, policy, abortSignal,
                                                        fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (abortSignal) return HttpResponse();
  if (outcome != SyncOutcome::Responded) throw ResponseFetcherError(request.path, response.statusCode);
  return response;
}

void ResponseFetcher::fetchAndParsePaginatedResponse(const PageTokenRequestFactory& requestFactory,
                                                     const PocoItemParser& itemParser) {
  Optional<std::string> nextToken;
  std::set<std::string> visited;
  while (!abortSignal) {
    auto request = requestFactory(nextToken);
    const auto response = fetchResponse(request, RetryPolicy::TenAttempts);
    if (abortSignal) return;
    const auto page = pageObject(request, response);
    const auto& object = page.underlying();
    const auto items = object.getArray("items");
    if (!items || items->size() == 0) return;
    for (unsigned index = 0; index < items->size(); ++index) {
      if (abortSignal) return;
      try {
        const auto item = items->getObject(index);
        if (!item) throw Poco::DataFormatException("item " + std::to_string(index) + " is not an object");
        if (!itemParser(*item)) return;
      } catch (const Poco::Exception& error) {
        throw ResponseFetcherError(request.path, "Failed to parse individual response item.", error);
      }
    }
    if (!object.has("next_page_token")) return;
    if (object.has("page_token")) visited.insert(object.get("page_token").toString());
    nextToken = object.get("next_page_token").toString();
    if (visited.contains(*nextToken)) {
      const auto url = fmt::format("{:uo}", request);
      Logger::Error(
          "Loop detected - next_page_token ({}) has already been visited within this request {}. "
          "Breaking the loop.",
          *nextToken, url);
      problem_reporter::legacy::ProblemReporter::Instance().pageTokenLoopDetected(url);
      // A listing that loops is incomplete: the caller must not take it for the whole list.
      throw ResponseFetcherError(request.path, std::string("Page token loop detected."));
    }
  }
}

void ResponseFetcher::fetchAndParseNumberedPaginatedResponse(const PageTokenRequestFactory& requestFactory,
                                                             const ItemParser& itemParser, std::string_view itemsKey,
                                                             std::string_view totalPagesKey) {
  std::uint64_t totalPages = 1;
  for (std::uint64_t index = 0; !abortSignal; ++index) {
    auto request = requestFactory(index == 0 ? Optional<std::string>() : Optional<std::string>(std::to_string(index)));
    const auto response = fetchResponse(request, RetryPolicy::TenAttempts);
    if (abortSignal) return;
    const auto page = pageObject(request, response);
    if (index == 0) totalPages = page.get<Optional<std::uint64_t>>(std::string(totalPagesKey)).value_or(1);
    const auto items = page.get<Optional<json::Array<json::Object>>>(std::string(itemsKey));
    if (!items || items->empty()) return;
    for (std::size_t item = 0; item < items->size(); ++item) {
      const auto object = items->at(item);
      if (abortSignal) return;
      try {
        if (!itemParser(object)) return;
      } catch (const std::exception& error) {
        throw ResponseFetcherError(request.path, "Failed to parse individual response item.", error);
      }
    }
    if (index + 1 >= totalPages) return;
  }
}

}  // namespace tavrel::http
