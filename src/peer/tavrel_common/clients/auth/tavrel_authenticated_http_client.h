#pragma once
// The peer's authenticated HTTP client, bound to the authentication service and the game's
// client id and secret, which every web-service client of the peer sends through. It also tells
// them who is signed in: the user of the last token answer, read from its "user_id".
//
//   auto client = tavrel::common_1_92_2::TavrelAuthenticatedHttpClient::Create(loggerRoot, dataProcessors,
//       clientId, clientSecret, rawHttpClient, endpoints->GetAuthEndpoint(), registry, scheduler, random);
//   client->SignInWithRefreshToken(refreshToken, false, zarn_1_92_2::AuthScopes(), listener);
//   ... client->GetUserIdentity().ToString() ...   // the user's id once a token answer arrived
//
// A token answer without a "user_id" text that names a user is invalid as a whole.

#include <memory>
#include <string>

#include "peer/tavrel_common/broker_client.h"
#include "peer/tavrel_common/entity_id.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"

namespace tavrel::common_1_92_2 {

class TavrelAuthenticatedHttpClient : public zarn_1_92_2::AuthenticatedHttpClient, public IUserIdentityProvider {
public:
  // On the process-wide clock; registered with `dataProcessorManager` while it lives.
  static std::shared_ptr<TavrelAuthenticatedHttpClient> Create(
      std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, zarn_1_92_2::IDataProcessorManager* dataProcessorManager,
      const std::string& clientId, const std::string& clientSecret,
      std::shared_ptr<zarn_1_92_2::IHttpClient> innerClient, const zarn_1_92_2::ServiceEndpoint& authEndpoint,
      std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry, zarn::Scheduler* scheduler,
      std::shared_ptr<zarn_1_92_2::Random> random);

  bool ParseAuthResponseAdditionalData(zarn_1_92_2::JsonObject& answer) override;
  // Invalid until the first token answer; sign-out and a lost sign-in leave it.
  UserID GetUserIdentity() const override { return userId_; }

private:
  using zarn_1_92_2::AuthenticatedHttpClient::AuthenticatedHttpClient;

  UserID userId_;
};

}  // namespace tavrel::common_1_92_2
