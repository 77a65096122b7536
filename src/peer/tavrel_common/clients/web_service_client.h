#pragma once
// What every web-service client of the peer holds: a logger named after its class, the HTTP
// client it sends through (the authenticated one), its service's endpoint and the listener
// registry through which its results reach every registered listener. A client class derives
// from it and from its service's interface, and adds the values its paths need.
//
//   class ChatServiceHttpClient : public common_1_92_2::WebServiceClient, public IChatServiceClient {
//   public:
//     ChatServiceHttpClient(root, httpClient, endpoint, identity, registry)
//         : WebServiceClient("ChatServiceHttpClient", root, httpClient, endpoint, registry) ... {}
//   };
//
// Building a client sends nothing.

#include <memory>
#include <string>

#include "peer/tavrel_common/broker_client.h"
#include "peer/zarn_utils/listeners/listener_registry.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/network/http_client.h"
#include "peer/zarn_utils/network/transport.h"

namespace tavrel::common_1_92_2 {

class WebServiceClient {
public:
  WebServiceClient(const std::string& name, std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                   std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient, const zarn_1_92_2::ServiceEndpoint& endpoint,
                   std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry)
      : logger_(name, std::move(loggerRoot)),
        httpClient_(std::move(httpClient)),
        endpoint_(endpoint),
        listenerRegistry_(std::move(listenerRegistry)) {}
  virtual ~WebServiceClient() = default;
  WebServiceClient(const WebServiceClient&) = delete;
  WebServiceClient& operator=(const WebServiceClient&) = delete;

  const std::shared_ptr<zarn_1_92_2::IHttpClient>& GetHttpClient() const { return httpClient_; }
  const zarn_1_92_2::ServiceEndpoint& GetEndpoint() const { return endpoint_; }
  const std::shared_ptr<zarn_1_92_2::GenericListenerRegistry>& GetListenerRegistry() const { return listenerRegistry_; }

protected:
  zarn_1_92_2::ContextLogger logger_;

private:
  std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient_;
  zarn_1_92_2::ServiceEndpoint endpoint_;
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry_;
};

// A client whose requests name the signed-in user (asked when each request is built) and the
// game.
class UserWebServiceClient : public WebServiceClient {
public:
  UserWebServiceClient(const std::string& name, std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                       std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient,
                       const zarn_1_92_2::ServiceEndpoint& endpoint,
                       std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry,
                       std::shared_ptr<IUserIdentityProvider> userIdentityProvider, std::string clientId)
      : WebServiceClient(name, std::move(loggerRoot), std::move(httpClient), endpoint, std::move(listenerRegistry)),
        userIdentityProvider_(std::move(userIdentityProvider)),
        clientId_(std::move(clientId)) {}

  const std::shared_ptr<IUserIdentityProvider>& GetUserIdentityProvider() const { return userIdentityProvider_; }
  const std::string& GetClientID() const { return clientId_; }

private:
  std::shared_ptr<IUserIdentityProvider> userIdentityProvider_;
  std::string clientId_;
};

}  // namespace tavrel::common_1_92_2
