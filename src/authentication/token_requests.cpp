#include "authentication/token_requests.h"

#include <set>

#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_constants.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/masking.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::authentication {

using fundamentals::Optional;
using http::AuthenticationTokens;
using http::HttpRequest;
using http::HttpResponse;
using service_library::Logger;

namespace {

const auto& tokenClock = fundamentals::stdChronoClock<std::chrono::steady_clock>;

HttpRequest tokenEndpointRequest(std::int64_t timeout) {
  HttpRequest request(HttpRequest::AuthenticationMethod::NoAuthentication, HttpRequest::Type::Normal,
                      HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.version = http::HttpVersion::Http1_1;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().authHost(false));
  request.path = "token";
  request.timeout = timeout;
  return request;
}

std::string bodyText(const HttpResponse& response) {
  return std::string(response.content.constData(), static_cast<std::size_t>(response.content.size()));
}

// Token endpoint answers carry tokens: a body goes to the log masked.
std::string maskedBody(const HttpResponse& response) { return json::internals::maskedFreeText(bodyText(response)); }

Optional<json::Object> parsedBody(const HttpResponse& response) {
  try {
    return json::Object::fromBytes(response.content);
  } catch (const std::exception&) {
    return fundamentals::nullopt;
  }
}

template <typename T>
void readMember(const json::Object& body, const std::string& key, T& member, const char* missing) {
  if (body.has(key))
    member = body.get<T>(key);
  else
    Logger::Error("{}", missing);
}

}  // namespace

namespace internals {

HttpRequest exchangeTokenRequest(const std::string& code, const Optional<std::string>& sessionId) {
  auto request = tokenEndpointRequest(20);
  auto& query = request.query.parameters;
  query.emplace("client_id", fundamentals::constants::environment::tavrelClientClientId());
  query.emplace("client_secret", fundamentals::constants::environment::tavrelClientClientSecret());
  query.emplace("grant_type", "authorization_code");
  query.emplace("code", code);
  query.emplace("redirect_uri", "https%3A%2F%2F" + preferences::ConfigurationProvider::instance().embedHost(false) +
                                    "%2Fon_login_success%3Forigin%3Dclient");
  query.emplace("scope", "openid");
  if (sessionId) query.emplace("session_id", *sessionId);
  return request;
}

HttpRequest createRefreshAccessTokenRequest(const std::string& refreshToken, std::string_view clientId,
                                            std::string_view clientSecret, const Optional<std::string>& sessionId) {
  auto request = tokenEndpointRequest(10);
  request.headers.replace(std::string(http::headers::acceptJson.first), std::string(http::headers::acceptJson.second));
  request.headers.replace(std::string(http::headers::contentJson.first),
                          std::string(http::headers::contentJson.second));
  auto& query = request.query.parameters;
  query.emplace("client_id", std::string(clientId));
  query.emplace("client_secret", std::string(clientSecret));
  query.emplace("grant_type", "refresh_token");
  query.emplace("refresh_token", refreshToken);
  if (sessionId) query.emplace("session_id", *sessionId);
  return request;
}

HttpRequest userDetailsRequest(std::uint64_t userId, const Optional<std::string>& accessToken) {
  HttpRequest request(accessToken ? HttpRequest::AuthenticationMethod::NoAuthentication
                                  : HttpRequest::AuthenticationMethod::AuthorizationHeader,
                      HttpRequest::Type::Normal, HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.version = http::HttpVersion::Http1_1;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().usersHost(false));
  request.path = QString::fromStdString("users/" + std::to_string(userId));
  request.useETagCache = true;
  if (accessToken) request.headers.replace("Authorization", "Bearer " + *accessToken);
  return request;
}

SignInResult readExchangeAnswer(const HttpResponse& response) {
  SignInResult result;
  if (!response.isSuccess()) {
    Logger::Warning("Error '{}' during exchange token request: {}", response.statusCode, maskedBody(response));
    return result;
  }
  const auto body = parsedBody(response);
  if (!body) {
    Logger::Error("Could not parse the authorization code exchange answer.");
    return result;
  }
  readMember(*body, "access_token", result.accessToken,
             "Error getting access_token from authorization code exchange request.");
  readMember(*body, "token_type", result.tokenType,
             "Error getting token_type from authorization code exchange request.");
  readMember(*body, "refresh_token", result.refreshToken,
             "Error getting refresh_token from authorization code exchange request.");
  readMember(*body, "user_id", result.userId, "Error getting user_id token from authorization code exchange request.");
  readMember(*body, "expires_in", result.expiresIn,
             "Error getting expires_in token from authorization code exchange request.");
  if (body->has("session_id"))
    result.sessionId = body->get<std::string>("session_id");
  else
    Logger::Error("Error getting session_id from authorization code exchange request.");
  // Without these the session cannot go on: the sign-in failed, whatever the status said.
  if (!result.accessToken.empty() && !result.refreshToken.empty() && result.userId != 0)
    result.status = SignInResult::signedIn;
  return result;
}

SignInResult exchangeAuthorizationCode(http::RequestSender& sender, const std::string& code,
                                       const Optional<std::string>& sessionId,
                                       const fundamentals::AbortSignal& abortSignal) {
  auto request = exchangeTokenRequest(code, sessionId);
  HttpResponse response;
  if (http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::SingleAttempt, abortSignal,
                                             tokenClock) == http::SyncOutcome::Failed)
    return SignInResult();
  return readExchangeAnswer(response);
}

namespace {

bool readUserData(http::RequestSender& sender, HttpRequest request, SignInResult& result,
                  const fundamentals::AbortSignal& abortSignal) {
  result.status = SignInResult::failed;
  HttpResponse response;
  if (http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::FiveAttempts, abortSignal,
                                             tokenClock) == http::SyncOutcome::Failed) {
    Logger::Error("Error getting user info data.");
    return false;
  }
  const auto body = parsedBody(response);
  if (!body) {
    Logger::Error("Error while de-serializing user info.");
    return false;
  }
  std::set<std::string> tags;
  if (body->has("tags") && body->underlying().isArray("tags")) {
    for (const auto& tag : body->get<std::vector<std::string>>("tags")) tags.insert(tag);
  }
  if (tags.contains("hidden_email")) {
    result.hiddenEmail = true;
    Logger::Error("The ZARN login flow was not completed and so the account is not enabled.");
    return false;
  }
  if (!body->has("username")) {
    Logger::Error("Error getting username from user info.");
    return false;
  }
  result.userName = body->get<std::string>("username");
  if (body->has("avatar")) result.avatar = body->get<std::string>("avatar");
  result.status = SignInResult::signedIn;
  return true;
}

}  // namespace

bool resolveHttpUserData(http::AuthenticatedRequestSender& sender, SignInResult& result,
                         const fundamentals::AbortSignal& abortSignal) {
  return readUserData(sender, userDetailsRequest(result.userId), result, abortSignal);
}

bool resolveUserDataWithOwnToken(http::RequestSender& sender, SignInResult& result,
                                 const fundamentals::AbortSignal& abortSignal) {
  return readUserData(sender, userDetailsRequest(result.userId, result.accessToken), result, abortSignal);
}

}  // namespace internals

AuthenticationTokens refreshAccessToken(http::RequestSender& sender, const std::string& refreshToken,
                                        std::string_view clientId, std::string_view clientSecret,
                                        const Optional<std::string>& sessionId) {
  auto request = internals::createRefreshAccessTokenRequest(refreshToken, clientId, clientSecret, sessionId);
  HttpResponse response;
  if (http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::FiveAttempts,
                                             fundamentals::AbortSignal::nonAbortable_,
                                             tokenClock) == http::SyncOutcome::Failed ||
      !response.statusCode) {
    Logger::Warning("Unable to fetch token from auth response");
    return AuthenticationTokens(AuthenticationTokens::Status::TimedOut);
  }
  if (response.statusCode == http::HttpStatusCode::BadRequest) {
    Logger::Error("Http bad request occurred. Response: {}", maskedBody(response));
    return AuthenticationTokens(AuthenticationTokens::Status::InvalidRequest);
  }
  const auto body = parsedBody(response);
  if (!body) {
    Logger::Error("Could not parse the response! Response: {}", maskedBody(response));
    return AuthenticationTokens(AuthenticationTokens::Status::Error);
  }
  if (body->has("error") || body->has("error_description")) {
    Logger::Error("Error received! Response: {}", maskedBody(response));
    return AuthenticationTokens(response.statusCode == http::HttpStatusCode::Forbidden
                                    ? AuthenticationTokens::Status::Denied
                                    : AuthenticationTokens::Status::Error);
  }
  for (const char* key : {"access_token", "refresh_token", "expires_in", "user_id", "session_id"}) {
    if (!body->has(key)) {
      Logger::Warning("Unable to fetch token from auth response. Response: {}", maskedBody(response));
      return AuthenticationTokens(AuthenticationTokens::Status::Error);
    }
  }
  AuthenticationTokens tokens(body->get<std::string>("access_token"), body->get<std::string>("refresh_token"),
                              body->get<std::uint64_t>("user_id"),
                              std::chrono::seconds(body->get<std::uint64_t>("expires_in")),
                              body->get<std::string>("session_id"), AuthenticationTokens::Status::Success);
  Logger::Debug("Successfully fetched and parsed access token.");
  return tokens;
}

}  // namespace tavrel::authentication
