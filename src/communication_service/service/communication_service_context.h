#pragma once
// Everything the service needs to act for one set of OAuth client credentials on behalf of the
// signed-in user: the credentials, the backend endpoints, a plain HTTP client and one that
// signs requests with the user's access token, the user's identity and the desktop client's
// user data, and the process-wide managers. The client context is built once for the service's
// own credentials; a game's context is a clone for the game's credentials that shares the
// plain HTTP client and every manager but has its own authenticated client.
//
//   auto context = std::make_shared<CommunicationServiceContext>(clientId, clientSecret);
//   context->Initialize(loggerRoot, configuration->GetHttpClientConfiguration(),
//                       configuration->GetApplicationInfo(), random);
//   context->SetUserIdentityProvider(identity);
//   context->SetCommunicationServiceImpl(userData);
//   context->Configure(configuration->GetEndpointProvider());
//   auto game = context->CloneForCredentials(gameClientId, gameClientSecret);
//
// Main thread only.

#include <memory>
#include <string>

#include "communication_service/tavrel_common/endpoint_provider.h"

namespace zarn {
class ApplicationInfo;
class HttpClientConfiguration;
class IHttpClient;
class ILoggerRoot;
class IUserAuthenticatedClient;
class Random;
}  // namespace zarn

namespace tavrel::common {
class IUserIdentityProvider;
}

namespace tavrel::communication_service {

class BrokerProxy;
class GameSessionManager;
class ICommunicationServiceImpl;
class IStorageClient;
class SynchronizationContextManager;

class CommunicationServiceContext : public std::enable_shared_from_this<CommunicationServiceContext> {
public:
  CommunicationServiceContext();
  CommunicationServiceContext(std::string clientId, std::string clientSecret);
  virtual ~CommunicationServiceContext();

  // Builds the plain HTTP client, whose User-Agent carries "dont_sync_marker/true" and the
  // installation source, and the synchronisation context manager. The context must be owned
  // by a shared pointer.
  void Initialize(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, const zarn::HttpClientConfiguration& httpConfiguration,
                  const std::shared_ptr<zarn::ApplicationInfo>& applicationInfo, std::shared_ptr<zarn::Random> random);
  // Builds this context's authenticated client on the endpoints' token endpoint, and the
  // shared storage client when there is none yet. The game session manager and the broker
  // proxy are set by their owners.
  void Configure(std::shared_ptr<common::IEndpointProvider> endpointProvider);
  // A context for a game's credentials sharing this one's plain client and managers.
  std::shared_ptr<CommunicationServiceContext> CloneForCredentials(const std::string& clientId,
                                                                   const std::string& clientSecret) const;

  const std::string& GetClientID() const { return clientId_; }
  const std::string& GetClientSecret() const { return clientSecret_; }
  const std::shared_ptr<zarn::ILoggerRoot>& GetLoggerRoot() const { return loggerRoot_; }
  const std::shared_ptr<common::IEndpointProvider>& GetEndpointProvider() const { return endpointProvider_; }
  const std::shared_ptr<zarn::IHttpClient>& GetHttpClient() const { return httpClient_; }
  const std::shared_ptr<zarn::IHttpClient>& GetRawHttpClient() const { return rawHttpClient_; }
  const std::shared_ptr<zarn::IUserAuthenticatedClient>& GetAuthClient() const { return authClient_; }
  const std::shared_ptr<common::IUserIdentityProvider>& GetUserIdentityProvider() const { return identityProvider_; }
  const std::shared_ptr<ICommunicationServiceImpl>& GetCommunicationServiceImpl() const { return userData_; }
  const std::shared_ptr<GameSessionManager>& GetGameSessionManager() const { return gameSessionManager_; }
  bool HasBrokerProxy() const { return brokerProxy_ != nullptr; }
  const std::shared_ptr<BrokerProxy>& GetBrokerProxy() const { return brokerProxy_; }
  const std::shared_ptr<IStorageClient>& GetStorageClient() const { return storageClient_; }
  const std::shared_ptr<SynchronizationContextManager>& GetSynchronizationContextManager() const {
    return synchronizationContextManager_;
  }
  common::EnvironmentType GetEnvironmentType() const { return environment_; }
  common::RegionType GetRegion() const { return region_; }

  void SetAuthorizingStorageClient(const std::shared_ptr<IStorageClient>& client) {
    authorizingStorageClient_ = client;
  }
  std::shared_ptr<IStorageClient> GetAuthorizingStorageClient() const { return authorizingStorageClient_.lock(); }
  void ClearAuthorizingStorageClient() { authorizingStorageClient_.reset(); }

  void SetUserIdentityProvider(std::shared_ptr<common::IUserIdentityProvider> provider);
  void SetCommunicationServiceImpl(std::shared_ptr<ICommunicationServiceImpl> userData);
  void SetLoggerRoot(std::shared_ptr<zarn::ILoggerRoot> loggerRoot);
  void SetAuthClient(std::shared_ptr<zarn::IUserAuthenticatedClient> authClient);
  void SetGameSessionManager(std::shared_ptr<GameSessionManager> manager);
  void SetBrokerProxy(std::shared_ptr<BrokerProxy> proxy);
  void SetStorageClient(std::shared_ptr<IStorageClient> client);
  void SetSynchronizationContextManager(std::shared_ptr<SynchronizationContextManager> manager);
  void SetEnvironmentType(common::EnvironmentType environment) { environment_ = environment; }
  void SetRegion(common::RegionType region) { region_ = region; }

private:
  std::string clientId_;
  std::string clientSecret_;
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  std::shared_ptr<common::IEndpointProvider> endpointProvider_;
  std::shared_ptr<zarn::IHttpClient> rawHttpClient_;
  std::shared_ptr<zarn::IHttpClient> httpClient_;
  std::shared_ptr<zarn::IUserAuthenticatedClient> authClient_;
  std::shared_ptr<common::IUserIdentityProvider> identityProvider_;
  std::shared_ptr<ICommunicationServiceImpl> userData_;
  std::shared_ptr<GameSessionManager> gameSessionManager_;
  std::shared_ptr<BrokerProxy> brokerProxy_;
  std::shared_ptr<IStorageClient> storageClient_;
  std::weak_ptr<IStorageClient> authorizingStorageClient_;
  std::shared_ptr<SynchronizationContextManager> synchronizationContextManager_;
  common::EnvironmentType environment_ = common::EnvironmentType::PRODUCTION;
  common::RegionType region_ = common::RegionType::WORLDWIDE;
};

}  // namespace tavrel::communication_service
