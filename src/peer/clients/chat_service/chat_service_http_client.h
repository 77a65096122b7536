#pragma once
// The peer's client of the chat service. Its requests come with the chat operations; the peer
// context builds it when it is configured, on the signed-in user's identity.
//
//   auto chat = std::make_shared<tavrel::peer::ChatServiceHttpClient>(
//       loggerRoot, httpClient, endpoints->GetChatWebApiEndpoint(), identityProvider, registry);

#include <memory>

#include "peer/tavrel_common/clients/web_service_client.h"

namespace tavrel::peer {

class IChatServiceClient {
public:
  virtual ~IChatServiceClient() = default;
};

class ChatServiceHttpClient : public common_1_92_2::WebServiceClient, public IChatServiceClient {
public:
  ChatServiceHttpClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                        std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient,
                        const zarn_1_92_2::ServiceEndpoint& endpoint,
                        std::shared_ptr<common_1_92_2::IUserIdentityProvider> userIdentityProvider,
                        std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry)
      : WebServiceClient("ChatServiceHttpClient", std::move(loggerRoot), std::move(httpClient), endpoint,
                         std::move(listenerRegistry)),
        userIdentityProvider_(std::move(userIdentityProvider)) {}

  const std::shared_ptr<common_1_92_2::IUserIdentityProvider>& GetUserIdentityProvider() const {
    return userIdentityProvider_;
  }

private:
  std::shared_ptr<common_1_92_2::IUserIdentityProvider> userIdentityProvider_;
};

}  // namespace tavrel::peer
