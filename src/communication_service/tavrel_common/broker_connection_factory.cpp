#include "communication_service/tavrel_common/broker_client.h"
#include "communication_service/tavrel_common/broker_connection_stack.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"

namespace tavrel::common {

BrokerZarnPbConnectionFactory::BrokerZarnPbConnectionFactory(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
    std::shared_ptr<zarn::ITcpSocketManager> tcpSocketManager,
    std::shared_ptr<zarn::IUserAuthenticatedClient> userClient, std::shared_ptr<zarn::ApplicationInfo> applicationInfo,
    const zarn::ServiceEndpoint& brokerEndpoint, std::string clientId,
    std::shared_ptr<IUserIdentityProvider> userIdentityProvider)
    : loggerRoot_(std::move(loggerRoot)),
      scheduler_(scheduler),
      tcpSocketManager_(std::move(tcpSocketManager)),
      userClient_(std::move(userClient)),
      applicationInfo_(std::move(applicationInfo)),
      brokerEndpoint_(brokerEndpoint),
      clientId_(std::move(clientId)),
      userIdentityProvider_(std::move(userIdentityProvider)) {}

std::shared_ptr<zarn::IZarnPbConnection> BrokerZarnPbConnectionFactory::Create(
    const std::string& name, std::int32_t options,
    std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> established,
    std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener) {
  const zarn::Url url = BrokerUrl(brokerEndpoint_, clientId_, userIdentityProvider_->GetUserIdentity().ToString());
  return CreateBrokerConnectionStack(loggerRoot_, scheduler_, tcpSocketManager_, userClient_, *applicationInfo_, url,
                                     name, options, std::move(established), std::move(connectionListener));
}

}  // namespace tavrel::common
