#include "backend_apis/users_api.h"

#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"

namespace tavrel::backend_apis {

using error_handling::TracedError;
using fundamentals::Optional;

namespace {

http::HttpRequest userPropertyRequest(http::HttpMethod method, std::uint64_t userId, const std::string& propertyName,
                                      bool useETagCache) {
  return internals::serviceRequest(
      preferences::ConfigurationProvider::instance().usersHost(false), method, http::HttpRequest::Priority::Medium,
      fmt::format("users/{}/clients/{}/properties/{}", userId,
                  fundamentals::constants::environment::tavrelClientClientId(), propertyName),
      10, useETagCache);
}

}  // namespace

UsersApi::UsersApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender)
    : ResponseFetcher(sender, abortSignal) {}

Optional<std::string> UsersApi::property(const std::string& name) {
  const auto userId = sender.userId();
  auto request = http_request::internal::createGetUserPropertyRequest(userId, name);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (abortSignal || internals::hasStatus(response, 404)) return fundamentals::nullopt;
  const auto body = internals::bodyText(response);
  if (!internals::hasStatus(response, 200))
    throw TracedError(fmt::format("Fetching property '{}' for user {} failed with code '{}': {}", name, userId,
                                  response.statusCode, body));
  Optional<json::Object> document;
  try {
    document = json::Object::parse(body);
  } catch (const std::exception&) {
    throw TracedError(fmt::format("Failed to deserialize user property response: '{}'.", body));
  }
  if (!document)
    throw TracedError(fmt::format("Deserialized user property response but the root object is null, '{}'.", body));
  try {
    const auto value = document->underlying().get("value");
    if (!value.isString()) throw json::JsonError("The property's \"value\" is missing or not a text.");
    return value.extract<std::string>();
  } catch (const std::exception& error) {
    throw TracedError(fmt::format("Failed to retrieve the value of property '{}' for user {}: {}", name, userId, body),
                      error);
  }
}

void UsersApi::setProperty(const std::string& name, const std::string& value) {
  const auto userId = sender.userId();
  auto request = http_request::internal::createSetUserPropertyRequest(userId, name, value);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (abortSignal || internals::hasStatus(response, 204)) return;
  throw TracedError(fmt::format("Storing property '{}' value '{}' for user {} failed with code {}: {}", name, value,
                                userId, response.statusCode, internals::bodyText(response)));
}

namespace http_request::internal {

http::HttpRequest createGetUserPropertyRequest(std::uint64_t userId, const std::string& propertyName) {
  auto request = userPropertyRequest(http::HttpMethod::Get, userId, propertyName, true);
  backend_apis::internals::acceptJson(request);
  return request;
}

http::HttpRequest createSetUserPropertyRequest(std::uint64_t userId, const std::string& propertyName,
                                               const std::string& value) {
  auto request = userPropertyRequest(http::HttpMethod::Post, userId, propertyName, false);
  json::Object body;
  body.set("value", value);
  backend_apis::internals::setJsonBody(request, body.stringify());
  return request;
}

}  // namespace http_request::internal

}  // namespace tavrel::backend_apis
