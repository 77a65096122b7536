#pragma once
// The peer's client for user information (names and avatars) over the users service and the
// image client. Its results reach the request's listener and every user-info listener of the
// registry; its requests come with the user-information operations. The peer context builds
// it when it is configured.
//
//   auto userInfo = std::make_shared<tavrel::peer::UserInfoClient>(loggerRoot, registry, usersClient, images);

#include <memory>

#include "peer/zarn_utils/listeners/listener_registry.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace zarn_1_92_2 {
class IImageClient;
}

namespace tavrel::peer {

class IUsersServiceClient;

class IUserInfoClient {
public:
  virtual ~IUserInfoClient() = default;
};

class UserInfoClient : public IUserInfoClient {
public:
  UserInfoClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                 std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry,
                 std::shared_ptr<IUsersServiceClient> usersServiceClient,
                 std::shared_ptr<zarn_1_92_2::IImageClient> imageClient)
      : logger_("UserInfoClient", std::move(loggerRoot)),
        listenerRegistry_(std::move(listenerRegistry)),
        usersServiceClient_(std::move(usersServiceClient)),
        imageClient_(std::move(imageClient)) {}

  const std::shared_ptr<IUsersServiceClient>& GetUsersServiceClient() const { return usersServiceClient_; }
  const std::shared_ptr<zarn_1_92_2::IImageClient>& GetImageClient() const { return imageClient_; }

private:
  zarn_1_92_2::ContextLogger logger_;
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry_;
  std::shared_ptr<IUsersServiceClient> usersServiceClient_;
  std::shared_ptr<zarn_1_92_2::IImageClient> imageClient_;
};

}  // namespace tavrel::peer
