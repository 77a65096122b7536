#pragma once
// The peer's client of the presence service. Its requests come with the presence operations;
// the peer context builds it when it is configured, on the signed-in user's identity.
//
//   auto presence = std::make_shared<tavrel::peer::RichPresenceServiceHttpClient>(
//       loggerRoot, httpClient, endpoints->GetRichPresenceWebApiEndpoint(), registry, identityProvider, clientId);

#include <memory>
#include <string>

#include "peer/tavrel_common/clients/web_service_client.h"

namespace tavrel::peer {

class IRichPresenceServiceClient {
public:
  virtual ~IRichPresenceServiceClient() = default;
};

class RichPresenceServiceHttpClient : public common_1_92_2::UserWebServiceClient, public IRichPresenceServiceClient {
public:
  RichPresenceServiceHttpClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient,
                                const zarn_1_92_2::ServiceEndpoint& endpoint,
                                std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry,
                                std::shared_ptr<common_1_92_2::IUserIdentityProvider> userIdentityProvider,
                                std::string clientId)
      : UserWebServiceClient("RichPresenceServiceHttpClient", std::move(loggerRoot), std::move(httpClient), endpoint,
                             std::move(listenerRegistry), std::move(userIdentityProvider), std::move(clientId)) {}
};

}  // namespace tavrel::peer
