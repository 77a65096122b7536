#pragma once
// Requests of a game to its in-game overlay, sent as ad-hoc messages of sort 6 to the local
// communication service, which relays them. Nothing comes back: while the service is not
// connected the message is dropped, and the caller learns of neither case.
//
//   auto overlay = std::make_shared<tavrel::peer::OverlayClient>(loggerRoot, communicationServiceConnection);
//   overlay->ShowOverlayInviteDialog("connect 10.0.0.2");
//   overlay->DisableOverlayPopups({"chat_notification", "friend_invitation"});

#include <memory>
#include <set>
#include <string>

#include "peer/zarn_utils/logging/context_logger.h"

namespace zarn {
class IZarnPbConnection;
}

namespace tavrel::peer {

class IOverlayClient {
public:
  virtual ~IOverlayClient() = default;
  virtual void ShowOverlayInviteDialog(const std::string& connectionString) = 0;
  virtual void ShowOverlayWithWebPage(const std::string& url) = 0;
  virtual void DisableOverlayPopups(const std::set<std::string>& popupGroups) = 0;
};

class OverlayClient : public IOverlayClient {
public:
  OverlayClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                std::shared_ptr<zarn::IZarnPbConnection> connection);

  void ShowOverlayInviteDialog(const std::string& connectionString) override;
  void ShowOverlayWithWebPage(const std::string& url) override;
  // The groups go out in ascending order; an empty set sends empty content.
  void DisableOverlayPopups(const std::set<std::string>& popupGroups) override;

private:
  void Send(std::uint32_t type, const std::string& content);

  zarn_1_92_2::ContextLogger logger_;
  std::shared_ptr<zarn::IZarnPbConnection> connection_;
};

}  // namespace tavrel::peer
