#pragma once
// The one application object of the peer library: its names, the remote configuration merged
// into every configuration built (generic content, then the first user override that lists the
// signed-in user), and the signed-in user.
//
//   auto application = std::make_shared<tavrel::peer::TavrelPeerApplication>();
//   if (!application->Initialize(clientId, clientSecret, ".")) { ... }
//   application->SetRemoteConfiguration(document);   // {"version": ..., "content": {..., "user_overrides": [...]}}
//   application->SetUser(user);
//   application->Reconfigure();
//   application->CreateInternalThreadAndFacadeContext();
//
// The main configuration file wins over remote configuration, which wins over the default
// file. Remote configuration never moves the communication service (its descriptor or
// endpoint), the authentication endpoint or the local data folder: such members are skipped.

#include <memory>
#include <optional>

#include "peer/facade/application_base.h"
#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_peer_configuration.h"

namespace tavrel::peer {

class InternalThread;
namespace facade {
class FacadeContext;
}

class TavrelPeerApplication : public common_1_92_2::ApplicationBase<TavrelPeerApplication, TavrelPeerConfiguration> {
public:
  static constexpr const char* CONFIG_FILE_NAME = "TavrelPeer";
  static constexpr const char* APP_NAME = "tavrel_peer";
  static constexpr const char* APP_VERSION = "1.114.12.0";

  explicit TavrelPeerApplication(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot = nullptr,
                                 zarn_1_92_2::ITimeProvider* clock = nullptr);
  ~TavrelPeerApplication() override;

  // Takes effect with the next `Reconfigure`.
  void SetRemoteConfiguration(const zarn_1_92_2::JsonObject& document);
  void SetUser(const common_1_92_2::UserID& user);

  // The game's half first, then the internal thread, which reads it when it starts.
  void CreateInternalThreadAndFacadeContext();
  const std::shared_ptr<InternalThread>& GetInternalThread() const { return internalThread_; }
  const std::shared_ptr<facade::FacadeContext>& GetFacadeContext() const { return facadeContext_; }

protected:
  // False when a content object was applied only in part.
  bool PerformAdditionalConfiguration(const std::shared_ptr<TavrelPeerConfiguration>& configuration) override;

private:
  bool ApplyContent(TavrelPeerConfiguration& configuration, zarn_1_92_2::JsonObject& content, const char* what);
  // The first override whose "user_ids" lists the user; its "content" may be missing.
  std::optional<zarn_1_92_2::JsonObject> FindUserOverride(zarn_1_92_2::JsonObject& content);

  std::optional<zarn_1_92_2::JsonObject> remoteConfiguration_;
  std::optional<common_1_92_2::UserID> user_;
  std::shared_ptr<InternalThread> internalThread_;
  std::shared_ptr<facade::FacadeContext> facadeContext_;
};

}  // namespace tavrel::peer
