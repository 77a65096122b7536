#include "backend_apis/external_users_api.h"

#include <sstream>

#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "error_handling/traced_error.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::backend_apis {

using external_platforms_fundamentals::ExternalUserId;
using external_platforms_fundamentals::PresenceState;
using external_platforms_fundamentals::UserInfo;
using fundamentals::SupportedPlatform;

namespace {

std::string presenceTypeOf(PresenceState state) {
  switch (state) {
    case PresenceState::Online:
      return "online";
    case PresenceState::Offline:
      return "offline";
    case PresenceState::Away:
      return "away";
  }
  service_library::Logger::Warning("Unknown user presence state received. Treating as offline.");
  return "offline";
}

json::Object userObject(const UserInfo& user) {
  json::Object status;
  status.set("type", presenceTypeOf(user.presence.state));
  if (user.presence.inGameStatus) status.set("in_game_status", *user.presence.inGameStatus);
  if (user.presence.fullStatus) status.set("full_status", *user.presence.fullStatus);
  if (user.presence.release) status.set("release_per_platform_id", user.presence.release->str());
  json::Object object;
  object.set("external_id", user.userId.id).set("username", user.userName).set("is_friend", user.isFriend);
  object.set("status", status);
  if (user.avatarUrl) object.set("avatar", *user.avatarUrl);
  if (user.profileUrl) object.set("profile_url", *user.profileUrl);
  return object;
}

// The id comes from another platform: encoded, it stays one path segment whatever it holds.
http::HttpRequest externalUsersRequest(http::HttpMethod method, std::uint64_t userId, const SupportedPlatform& platform,
                                       const std::string& externalId, const std::string& body) {
  auto request = internals::serviceRequest(
      preferences::ConfigurationProvider::instance().externalUsersHost(false), method,
      http::HttpRequest::Priority::High,
      fmt::format("users/{}/platforms/{}/external_users{}", userId, platform,
                  externalId.empty() ? std::string() : "/" + internals::percentEncoded(externalId)),
      10);
  if (!body.empty()) internals::setJsonBody(request, body);
  return request;
}

}  // namespace

ExternalUsersApi::ExternalUsersApi(const fundamentals::AbortSignal& abortSignal,
                                   http::AuthenticatedRequestSender& sender)
    : abortSignal_(abortSignal), sender_(sender) {}

void ExternalUsersApi::setExternalUsers(const SupportedPlatform& platform, const std::vector<UserInfo>& users) {
  upload(http_request::setExternalUsersRequest(sender_.userId(), platform, users), "external users upload", platform);
}

void ExternalUsersApi::updateExternalUser(const SupportedPlatform& platform, const UserInfo& user) {
  upload(http_request::updateExternalUserRequest(sender_.userId(), platform, user), "user update", platform);
}

void ExternalUsersApi::removeExternalUser(const SupportedPlatform& platform, const ExternalUserId& userId) {
  upload(http_request::removeExternalUserRequest(sender_.userId(), platform, userId), "user removed", platform);
}

void ExternalUsersApi::removeExternalUsers(const SupportedPlatform& platform) {
  upload(http_request::removeExternalUsersRequest(sender_.userId(), platform), "users removed", platform);
}

void ExternalUsersApi::upload(http::HttpRequest request, const std::string& requestType,
                              const SupportedPlatform& platform) {
  http::HttpResponse response;
  const auto outcome =
      http::synchronous_request::makeRequest(sender_, request, response, http::RetryPolicy::SingleAttempt, abortSignal_,
                                             fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (outcome == http::SyncOutcome::Responded && internals::hasStatus(response, 204)) {
    service_library::Logger::Info("Uploading '{}' for user {} and platform {} finished successfully.", requestType,
                                  sender_.userId(), platform);
    return;
  }
  throw error_handling::TracedError(fmt::format(
      "Uploading '{}' for user {} for platform {} was unsuccessful, backend returned status '{}'. Response content "
      "is:\n{}",
      requestType, sender_.userId(), platform, response.statusCode, internals::bodyText(response)));
}

namespace http_request {

http::HttpRequest setExternalUsersRequest(std::uint64_t userId, const SupportedPlatform& platform,
                                          const std::vector<UserInfo>& users) {
  json::Array<json::Object> array;
  for (const auto& user : users) array.add(userObject(user));
  std::ostringstream body;
  array.underlying().stringify(body);
  return externalUsersRequest(http::HttpMethod::Post, userId, platform, "", body.str());
}

http::HttpRequest updateExternalUserRequest(std::uint64_t userId, const SupportedPlatform& platform,
                                            const UserInfo& user) {
  return externalUsersRequest(http::HttpMethod::Put, userId, platform, user.userId.id, userObject(user).stringify());
}

http::HttpRequest removeExternalUserRequest(std::uint64_t userId, const SupportedPlatform& platform,
                                            const ExternalUserId& externalUserId) {
  return externalUsersRequest(http::HttpMethod::Delete, userId, platform, externalUserId.id, "");
}

http::HttpRequest removeExternalUsersRequest(std::uint64_t userId, const SupportedPlatform& platform) {
  return externalUsersRequest(http::HttpMethod::Delete, userId, platform, "", "");
}

}  // namespace http_request

}  // namespace tavrel::backend_apis
