#pragma once
// The external-users service: the user's friends imported from another platform, uploaded so
// that the store knows them and their presence there. Each call succeeds only on a 204 answer and
// is never retried; the caller decides when to try again.
//
//   ExternalUsersApi api(abortSignal, sender);
//   api.setExternalUsers(steam, friends);          // replaces the platform's whole list
//   api.removeExternalUser(steam, {steam, "7656"});

#include <cstdint>
#include <string>
#include <vector>

#include "external_platforms/user_info.h"
#include "http/http_request.h"

namespace tavrel::fundamentals {
class AbortSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::backend_apis {

class ExternalUsersApi {
public:
  ExternalUsersApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender);

  // Each throws `TracedError` unless the service answered 204.
  void setExternalUsers(const fundamentals::SupportedPlatform& platform,
                        const std::vector<external_platforms_fundamentals::UserInfo>& users);
  void updateExternalUser(const fundamentals::SupportedPlatform& platform,
                          const external_platforms_fundamentals::UserInfo& user);
  void removeExternalUser(const fundamentals::SupportedPlatform& platform,
                          const external_platforms_fundamentals::ExternalUserId& userId);
  void removeExternalUsers(const fundamentals::SupportedPlatform& platform);

private:
  void upload(http::HttpRequest request, const std::string& requestType,
              const fundamentals::SupportedPlatform& platform);

  const fundamentals::AbortSignal& abortSignal_;
  http::AuthenticatedRequestSender& sender_;
};

namespace http_request {

http::HttpRequest setExternalUsersRequest(std::uint64_t userId, const fundamentals::SupportedPlatform& platform,
                                          const std::vector<external_platforms_fundamentals::UserInfo>& users);
http::HttpRequest updateExternalUserRequest(std::uint64_t userId, const fundamentals::SupportedPlatform& platform,
                                            const external_platforms_fundamentals::UserInfo& user);
http::HttpRequest removeExternalUserRequest(std::uint64_t userId, const fundamentals::SupportedPlatform& platform,
                                            const external_platforms_fundamentals::ExternalUserId& externalUserId);
http::HttpRequest removeExternalUsersRequest(std::uint64_t userId, const fundamentals::SupportedPlatform& platform);

}  // namespace http_request

}  // namespace tavrel::backend_apis
