#pragma once
// The peer's client of the multiplayer (lobby) service. Its requests come with the lobby
// operations; the peer context builds it when it is configured.
//
//   auto multiplayer = std::make_shared<tavrel::peer::PeerMultiplayerServiceHttpClient>(
//       loggerRoot, clientId, httpClient, endpoints->GetMuliplayerWebApiEndpoint(), registry);

#include <memory>
#include <string>

#include "peer/tavrel_common/clients/web_service_client.h"

namespace tavrel::peer {

class IPeerMultiplayerServiceClient {
public:
  virtual ~IPeerMultiplayerServiceClient() = default;
};

class PeerMultiplayerServiceHttpClient : public common_1_92_2::WebServiceClient, public IPeerMultiplayerServiceClient {
public:
  PeerMultiplayerServiceHttpClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, std::string clientId,
                                   std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient,
                                   const zarn_1_92_2::ServiceEndpoint& endpoint,
                                   std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry)
      : WebServiceClient("PeerMultiplayerServiceHttpClient", std::move(loggerRoot), std::move(httpClient), endpoint,
                         std::move(listenerRegistry)),
        clientId_(std::move(clientId)) {}

  const std::string& GetClientID() const { return clientId_; }

private:
  std::string clientId_;
};

}  // namespace tavrel::peer
