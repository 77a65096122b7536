#include "external_platforms/external_accounts_api.h"

#include <chrono>
#include <string>

#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "error_handling/traced_error.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/json_serializer.h"
#include "json/masking.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"

namespace tavrel::external_platforms {

using fundamentals::SupportedPlatform;

namespace {

void throwIfInvalidExternalPlatform(const SupportedPlatform& platform) {
  if (!fundamentals::isValidExternalPlatform(platform))
    throw error_handling::TracedError(fmt::format("Given external platform ({}) isn't valid.", platform));
}

http::HttpRequest externalAccountRequest(std::uint64_t userId, const SupportedPlatform& platform) {
  return backend_apis::internals::serviceRequest(
      preferences::ConfigurationProvider::instance().externalAccountsHost(false), http::HttpMethod::Get,
      http::HttpRequest::Priority::High, fmt::format("users/{}/platform_login_sessions/{}", userId, platform), 10);
}

void verifyExternalAccountsResponse(const http::HttpRequest& request, const http::HttpResponse& response) {
  const auto content = json::maskedJsonText(backend_apis::internals::bodyText(response));
  if (!response.statusCode) {
    throw http::UnexpectedHttpStatus(
        fmt::format("Unexpected status in external accounts response [id: {}, content: {}, code: unknown].",
                    request.requestId(), content),
        fundamentals::nullopt);
  }
  const auto status = static_cast<int>(*response.statusCode);
  if (status < 200 || status > 299) {
    throw http::UnexpectedHttpStatus(
        fmt::format("Unexpected status in external accounts response [id: {}, content: {}, code: {}].",
                    request.requestId(), content, status),
        response.statusCode);
  }
}

ExternalAccount accountFromBackendResponse(const json::Object& object) {
  const SupportedPlatform platform(object.get<std::string>("platform", "extracting platform"));
  auto id = object.get<std::string>("external_user_id", "extracting user id");
  const auto loginDate = object.get<std::uint32_t>("login_date", "extracting login date");
  auto userName = object.get<fundamentals::Optional<std::string>>("username", "extracting username");
  return ExternalAccount(external_platforms_fundamentals::ExternalUserId{platform, std::move(id)},
                         std::chrono::seconds(loginDate), std::move(userName));
}

}  // namespace

ExternalAccountsApi::ExternalAccountsApi(http::AuthenticatedRequestSender& sender,
                                         const fundamentals::AbortSignal& abortSignal)
    : ResponseFetcher(sender, abortSignal), sender_(sender) {}

ExternalAccountsApi::~ExternalAccountsApi() = default;

ExternalAccount ExternalAccountsApi::getExternalAccount(const SupportedPlatform& platform) {
  throwIfInvalidExternalPlatform(platform);
  auto request = externalAccountRequest(sender_.userId(), platform);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  verifyExternalAccountsResponse(request, response);
  const auto body = backend_apis::internals::bodyText(response);
  fundamentals::Optional<json::Object> object;
  try {
    object = json::Object::parse(body);
  } catch (const std::exception&) {}
  if (!object) {
    throw error_handling::TracedError(fmt::format(
        "Deserializing external account for platform '{}' failed, content {}.", platform, json::maskedJsonText(body)));
  }
  return accountFromBackendResponse(*object);
}

}  // namespace tavrel::external_platforms
