#include "website_data/review_api.h"

#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "json/json_error.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"

namespace tavrel::website_data {

using fundamentals::Optional;

namespace {
constexpr std::int64_t averageRatingTimeout = 10;
}  // namespace

Optional<ReviewScore> ReviewApi::averageRating(const fundamentals::ZarnGameReleaseKey& key) {
  auto request = http_request::averageRatingRequest(key);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (!response.statusCode || *response.statusCode != http::HttpStatusCode::Ok) {
    throw http::ResponseFetcherError(
        request.path,
        fmt::format("Fetching average rating for game '{}' failed: {}", key.get(), response.content.toStdString()),
        response.statusCode);
  }
  Optional<json::Object> document;
  try {
    document = json::Object::fromBytes(response.content);
  } catch (const std::exception&) {}
  if (!document) {
    throw json::JsonError(
        fmt::format("Failed to deserialize average rating response: '{}'.", response.content.toStdString()));
  }
  const auto value = document->get<double>("value", "Object");
  if (value > 0) return ReviewScore{value};
  return fundamentals::nullopt;
}

namespace http_request {

http::HttpRequest averageRatingRequest(const fundamentals::ZarnGameReleaseKey& key) {
  return backend_apis::internals::serviceRequest(
      preferences::ConfigurationProvider::instance().reviewsHost(false), http::HttpMethod::Get,
      http::HttpRequest::Priority::Medium,
      fmt::format("v1/products/{}/averageRating",
                  backend_apis::internals::percentEncoded(key.get().platformProductId())),
      averageRatingTimeout, true);
}

}  // namespace http_request

}  // namespace tavrel::website_data
