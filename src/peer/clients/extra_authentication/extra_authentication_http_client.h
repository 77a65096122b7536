#pragma once
// The peer's client of the authentication service's extra requests (encrypted app tickets). Its
// requests come with the operations that use them; the peer context builds it when it is
// configured.
//
//   auto extra = std::make_shared<tavrel::peer::ExtraAuthenticationHttpClient>(
//       loggerRoot, httpClient, endpoints->GetAuthEndpoint(), registry);

#include <memory>

#include "peer/tavrel_common/clients/web_service_client.h"

namespace tavrel::peer {

class IExtraAuthenticationClient {
public:
  virtual ~IExtraAuthenticationClient() = default;
};

class ExtraAuthenticationHttpClient : public common_1_92_2::WebServiceClient, public IExtraAuthenticationClient {
public:
  ExtraAuthenticationHttpClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient,
                                const zarn_1_92_2::ServiceEndpoint& endpoint,
                                std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry)
      : WebServiceClient("ExtraAuthenticationHttpClient", std::move(loggerRoot), std::move(httpClient), endpoint,
                         std::move(listenerRegistry)) {}
};

}  // namespace tavrel::peer
