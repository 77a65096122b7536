#include "communication_service/service/communication_service_context.h"

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_impl.h"
#include "communication_service/service/storage_client.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/logging/logging_core.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"

namespace tavrel::communication_service {

CommunicationServiceContext::CommunicationServiceContext() = default;

CommunicationServiceContext::CommunicationServiceContext(std::string clientId, std::string clientSecret)
    : clientId_(std::move(clientId)), clientSecret_(std::move(clientSecret)) {}

CommunicationServiceContext::~CommunicationServiceContext() = default;

void CommunicationServiceContext::Initialize(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                             const zarn::HttpClientConfiguration& httpConfiguration,
                                             const std::shared_ptr<zarn::ApplicationInfo>& applicationInfo,
                                             std::shared_ptr<zarn::Random> random) {
  loggerRoot_ = std::move(loggerRoot);
  const Application& application = Application::GetInstance();
  const auto configuration = application.GetConfiguration();
  const zarn::ApplicationInfo contextInfo(
      applicationInfo->GetName(), applicationInfo->GetVersion(),
      {zarn::ApplicationInfo::Extension("dont_sync_marker", "true"),
       zarn::ApplicationInfo::Extension("installation_source", configuration->GetInstallationSource())});
  rawHttpClient_ = std::make_shared<zarn::ThreadedHttpClient>(application.GetThreadFactory(), loggerRoot_,
                                                              application.GetDataProcessorManager().get(), contextInfo,
                                                              httpConfiguration, std::move(random), std::nullopt);
  synchronizationContextManager_ = std::make_shared<SynchronizationContextManager>(shared_from_this());
}

void CommunicationServiceContext::Configure(std::shared_ptr<common::IEndpointProvider> endpointProvider) {
  endpointProvider_ = std::move(endpointProvider);
  const Application& application = Application::GetInstance();
  auto client = common::TavrelAuthenticatedHttpClient::Create(
      loggerRoot_, application.GetDataProcessorManager().get(), clientId_, clientSecret_, rawHttpClient_,
      endpointProvider_->GetAuthEndpoint(), application.GetListenerRegistry(), application.GetScheduler().get(),
      application.GetRandom());
  httpClient_ = client;
  authClient_ = client;
  if (!storageClient_) {
    storageClient_ = std::make_shared<StorageClient>(loggerRoot_, application.GetDataProcessorManager().get(),
                                                     application.GetScheduler().get(),
                                                     application.GetListenerRegistry(), identityProvider_);
  }
}

std::shared_ptr<CommunicationServiceContext> CommunicationServiceContext::CloneForCredentials(
    const std::string& clientId, const std::string& clientSecret) const {
  auto clone = std::make_shared<CommunicationServiceContext>(clientId, clientSecret);
  clone->rawHttpClient_ = rawHttpClient_;
  clone->userData_ = userData_;
  clone->identityProvider_ = identityProvider_;
  clone->gameSessionManager_ = gameSessionManager_;
  clone->brokerProxy_ = brokerProxy_;
  clone->synchronizationContextManager_ = synchronizationContextManager_;
  clone->storageClient_ = storageClient_;
  const Application& application = Application::GetInstance();
  clone->loggerRoot_ = std::make_shared<zarn::LoggerRoot>(application.GetLoggingCore(), clientId);
  const auto configuration = application.GetConfiguration();
  clone->Configure(configuration->GetEndpointProvider());
  clone->environment_ = configuration->GetEnvironmentType();
  clone->region_ = configuration->GetRegion();
  return clone;
}

void CommunicationServiceContext::SetUserIdentityProvider(std::shared_ptr<common::IUserIdentityProvider> provider) {
  identityProvider_ = std::move(provider);
}
void CommunicationServiceContext::SetCommunicationServiceImpl(std::shared_ptr<ICommunicationServiceImpl> userData) {
  userData_ = std::move(userData);
}
void CommunicationServiceContext::SetLoggerRoot(std::shared_ptr<zarn::ILoggerRoot> loggerRoot) {
  loggerRoot_ = std::move(loggerRoot);
}
void CommunicationServiceContext::SetAuthClient(std::shared_ptr<zarn::IUserAuthenticatedClient> authClient) {
  authClient_ = std::move(authClient);
}
void CommunicationServiceContext::SetGameSessionManager(std::shared_ptr<GameSessionManager> manager) {
  gameSessionManager_ = std::move(manager);
}
void CommunicationServiceContext::SetBrokerProxy(std::shared_ptr<BrokerProxy> proxy) {
  brokerProxy_ = std::move(proxy);
}
void CommunicationServiceContext::SetStorageClient(std::shared_ptr<IStorageClient> client) {
  storageClient_ = std::move(client);
}
void CommunicationServiceContext::SetSynchronizationContextManager(
    std::shared_ptr<SynchronizationContextManager> manager) {
  synchronizationContextManager_ = std::move(manager);
}

}  // namespace tavrel::communication_service
