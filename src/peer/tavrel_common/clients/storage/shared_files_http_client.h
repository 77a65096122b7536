#pragma once
// The peer's client of the file-sharing service, for the game's shared files. Its requests come
// with the shared-files operations; the peer context builds it when it is configured.
//
//   auto sharedFiles = std::make_shared<tavrel::common_1_92_2::SharedFilesHttpClient>(
//       loggerRoot, httpClient, endpoints->GetFileSharingEndpoint(), registry, clientId);

#include <memory>
#include <string>

#include "peer/tavrel_common/clients/web_service_client.h"

namespace tavrel::common_1_92_2 {

class ISharedFilesHttpClient {
public:
  virtual ~ISharedFilesHttpClient() = default;
};

class SharedFilesHttpClient : public WebServiceClient, public ISharedFilesHttpClient {
public:
  SharedFilesHttpClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                        std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient,
                        const zarn_1_92_2::ServiceEndpoint& endpoint,
                        std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry, std::string clientId)
      : WebServiceClient("SharedFilesHttpClient", std::move(loggerRoot), std::move(httpClient), endpoint,
                         std::move(listenerRegistry)),
        clientId_(std::move(clientId)) {}

  const std::string& GetClientID() const { return clientId_; }

private:
  std::string clientId_;
};

}  // namespace tavrel::common_1_92_2
