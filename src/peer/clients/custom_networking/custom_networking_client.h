#pragma once
// The internal-thread side of the game's custom networking: connections the game opens to
// servers of its choice go through web sockets that carry the signed-in user's token. The
// connection requests come with the custom networking events; the peer context builds the
// client when it is configured.
//
//   auto custom = std::make_shared<tavrel::peer::CustomNetworkingClient>(peerContext, authenticatedWebSockets);

#include <memory>

#include "peer/zarn_utils/network/web_socket.h"

namespace tavrel::peer {

class PeerContext;

class ICustomNetworkingClient {
public:
  virtual ~ICustomNetworkingClient() = default;
};

class CustomNetworkingClient : public ICustomNetworkingClient,
                               public std::enable_shared_from_this<CustomNetworkingClient> {
public:
  CustomNetworkingClient(PeerContext* peerContext, std::shared_ptr<zarn_1_92_2::IWebSocketManager> webSocketManager)
      : peerContext_(peerContext), webSocketManager_(std::move(webSocketManager)) {}

  const std::shared_ptr<zarn_1_92_2::IWebSocketManager>& GetWebSocketManager() const { return webSocketManager_; }

private:
  PeerContext* peerContext_;
  std::shared_ptr<zarn_1_92_2::IWebSocketManager> webSocketManager_;
};

}  // namespace tavrel::peer
