#include "backend_apis/website_api.h"

#include <Poco/JSON/Object.h>

#include "backend_apis/backend_request.h"
#include "fundamentals/language.h"
#include "preferences/configuration_provider.h"

namespace tavrel::backend_apis {

json::Array<json::Object> WebsiteApi::news(const fundamentals::language::Language& language, std::uint64_t limit) {
  json::Array<json::Object> items;
  // Counting after adding would return one item for a limit of 0.
  if (limit == 0) return items;
  fetchAndParsePaginatedResponse(
      [&](const fundamentals::Optional<std::string>& token) { return newsRequest(language, token, limit); },
      [&](const Poco::JSON::Object& item) {
        items.add(json::Object(item));
        return items.size() < limit;
      });
  return items;
}

http::HttpRequest newsRequest(const fundamentals::language::Language& language,
                              const fundamentals::Optional<std::string>& pageToken, std::uint64_t limit) {
  auto request =
      internals::serviceRequest(preferences::ConfigurationProvider::instance().zarnWwwHost(false),
                                http::HttpMethod::Get, http::HttpRequest::Priority::Medium, "api/news", 20, true);
  request.query.parameters.emplace("language_code", language.code());
  request.query.parameters.emplace("limit", std::to_string(limit));
  internals::addPageToken(request, pageToken);
  return request;
}

}  // namespace tavrel::backend_apis
