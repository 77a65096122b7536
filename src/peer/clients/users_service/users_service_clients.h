#pragma once
// The peer's clients of the users service: `UsersServiceHttpClient` makes the requests on the
// signed-in user's identity, and `UsersServiceCacheClient`, which fronts it, is the users
// service client that the rest of the peer uses. Their requests come with the user and friend
// operations; the peer context builds both when it is configured, the HTTP client with a
// listener registry of its own so that only the cache client hears its results.
//
//   auto http = std::make_shared<tavrel::peer::UsersServiceHttpClient>(loggerRoot, httpClient,
//       endpoints->GetUsersWebApiEndpoint(), std::make_shared<zarn_1_92_2::GenericListenerRegistry>(loggerRoot),
//       identityProvider, clientId);
//   auto users = std::make_shared<tavrel::peer::UsersServiceCacheClient>(loggerRoot, registry, scheduler, http);

#include <memory>
#include <string>

#include "peer/tavrel_common/clients/web_service_client.h"

namespace zarn {
class Scheduler;
}

namespace tavrel::peer {

class IUsersServiceClient {
public:
  virtual ~IUsersServiceClient() = default;
};

class UsersServiceHttpClient : public common_1_92_2::UserWebServiceClient, public IUsersServiceClient {
public:
  UsersServiceHttpClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                         std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient,
                         const zarn_1_92_2::ServiceEndpoint& endpoint,
                         std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry,
                         std::shared_ptr<common_1_92_2::IUserIdentityProvider> userIdentityProvider,
                         std::string clientId)
      : UserWebServiceClient("UsersServiceHttpClient", std::move(loggerRoot), std::move(httpClient), endpoint,
                             std::move(listenerRegistry), std::move(userIdentityProvider), std::move(clientId)) {}
};

class UsersServiceCacheClient : public IUsersServiceClient {
public:
  UsersServiceCacheClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                          std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry,
                          zarn::Scheduler* scheduler, std::shared_ptr<UsersServiceHttpClient> usersHttpClient)
      : logger_("UsersServiceCacheClient", std::move(loggerRoot)),
        listenerRegistry_(std::move(listenerRegistry)),
        scheduler_(scheduler),
        usersHttpClient_(std::move(usersHttpClient)) {}

  const std::shared_ptr<zarn_1_92_2::GenericListenerRegistry>& GetListenerRegistry() const { return listenerRegistry_; }
  const std::shared_ptr<UsersServiceHttpClient>& GetUsersHttpClient() const { return usersHttpClient_; }

private:
  zarn_1_92_2::ContextLogger logger_;
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<UsersServiceHttpClient> usersHttpClient_;
};

}  // namespace tavrel::peer
