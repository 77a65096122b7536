#pragma once
// The service's OAuth client and the user on whose behalf the backend clients act. Resource
// paths of the backend clients name that user, so they take an `IUserIdentityProvider`: the
// authenticated client itself (the user id of its last token reply) or a fixed user.
//
//   auto client = tavrel::common::TavrelAuthenticatedHttpClient::Create(loggerRoot, &dataProcessors, clientId,
//       clientSecret, threadedClient, tokenEndpoint, registry, &scheduler, random);
//   client->SignInWithRefreshToken(refreshToken, false, scopes, false, listener);
//   ... client->GetUserIdentity().ToString() ...          // "12345" once signed in
//   auto me = std::make_shared<tavrel::common::StaticUserIdentityProvider>(signedInUser);

#include <memory>
#include <string>

#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"

namespace tavrel::common {

class IUserIdentityProvider {
public:
  virtual ~IUserIdentityProvider() = default;
  virtual const UserID& GetUserIdentity() const = 0;
};

class TavrelAuthenticatedHttpClient : public zarn::AuthenticatedHttpClient, public IUserIdentityProvider {
public:
  // As zarn::AuthenticatedHttpClient::Create, on the process-wide clock.
  static std::shared_ptr<TavrelAuthenticatedHttpClient> Create(
      std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::IDataProcessorManager* dataProcessorManager,
      const std::string& clientId, const std::string& clientSecret, std::shared_ptr<zarn::IHttpClient> innerClient,
      const zarn::ServiceEndpoint& tokenEndpoint, std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry,
      zarn::Scheduler* scheduler, std::shared_ptr<zarn::Random> random);

  // The user of the last token reply read; the user with id 0 before any. Sign-out and a lost
  // authentication leave it.
  const UserID& GetUserIdentity() const override { return userId_; }

protected:
  // "user_id", a JSON string of the user's decimal id, is required in every token reply.
  bool ParseAuthResponseAdditionalData(zarn::JsonObject& reply) override;

private:
  using zarn::AuthenticatedHttpClient::AuthenticatedHttpClient;

  UserID userId_;
};

class StaticUserIdentityProvider : public IUserIdentityProvider {
public:
  explicit StaticUserIdentityProvider(const UserID& userId) : userId_(userId) {}
  const UserID& GetUserIdentity() const override { return userId_; }

private:
  const UserID userId_;
};

}  // namespace tavrel::common
