#pragma once
// The desktop client's session for a game: `GetAuthInfo` starts the local communication service
// through its control file (when its launch-agent property list exists) and asks it, with the
// game's client id, secret and process id, for a refresh token, the user and the environment
// and region the desktop client uses.
//
//   auto client = std::make_shared<tavrel::peer::CommunicationServiceClient>(loggerRoot, connection, &application);
//   if (!client->GetAuthInfo(clientId, clientSecret, listener)) { ... }   // service not installed
//   // later, once: listener->OnGetAuthInfoSuccess(...) or OnGetAuthInfoFailure(reason)
//
// Outcomes go to the listener given with the call, then to every listener registered under
// type 31. An answer naming an environment or region this library does not know fails
// (reason 0) rather than being read as production or world-wide. The secret is never logged.

#include <memory>
#include <string>

#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/enum_converters.h"
#include "peer/zarn_utils/listeners/listener_registry.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/process/service_manager.h"

namespace zarn {
class IZarnPbConnection;
}

namespace tavrel::peer {

class TavrelPeerApplication;

class ICommunicationServiceGetAuthInfoListener : public zarn_1_92_2::TypeAwareListener<31> {
public:
  enum FailureReason : std::int32_t {
    FAILURE_REASON_UNDEFINED = 0,
    FAILURE_REASON_CLIENT_NOT_AUTHENTICATED = 1,
    FAILURE_REASON_INVALID_CREDENTIALS = 3,
  };

  virtual void OnGetAuthInfoSuccess(const std::string& refreshToken, const common_1_92_2::UserID& userID,
                                    const std::string& userName, common_1_92_2::EnvironmentType environment,
                                    common_1_92_2::RegionType region) = 0;
  virtual void OnGetAuthInfoFailure(FailureReason reason) = 0;
};

class ICommunicationServiceClient {
public:
  virtual ~ICommunicationServiceClient() = default;
  // False, with no callback, when the service could not be started.
  virtual bool GetAuthInfo(const std::string& clientID, const std::string& clientSecret,
                           std::shared_ptr<ICommunicationServiceGetAuthInfoListener> listener) = 0;
};

class CommunicationServiceClient : public ICommunicationServiceClient {
public:
  // `application` is not owned.
  CommunicationServiceClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                             std::shared_ptr<zarn::IZarnPbConnection> connection,
                             const TavrelPeerApplication* application);

  bool GetAuthInfo(const std::string& clientID, const std::string& clientSecret,
                   std::shared_ptr<ICommunicationServiceGetAuthInfoListener> listener) override;

  class GetAuthInfoListener;

private:
  zarn_1_92_2::ContextLogger logger_;
  std::shared_ptr<zarn::IZarnPbConnection> connection_;
  const TavrelPeerApplication* application_;
  zarn_1_92_2::ServiceManager serviceManager_;
};

}  // namespace tavrel::peer
