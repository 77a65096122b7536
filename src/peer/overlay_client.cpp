#include "peer/overlay_client.h"

#include "peer/protocols/overlay_for_peer.pb.h"
#include "peer/zarn_utils/network/zarn_pb_connection.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::peer {

namespace overlay = tavrel::protocols::overlay_for_peer;

OverlayClient::OverlayClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                             std::shared_ptr<zarn::IZarnPbConnection> connection)
    : logger_("OverlayClient", std::move(loggerRoot)), connection_(std::move(connection)) {}

void OverlayClient::ShowOverlayInviteDialog(const std::string& connectionString) {
  logger_.Debug("Sending ShowOverlayInviteDialog message: connectionString=%s", connectionString.c_str());
  overlay::ShowInvitationDialog request;
  request.set_connection_string(connectionString);
  Send(overlay::SHOW_INVITATION_DIALOG, request.SerializeAsString());
}

void OverlayClient::ShowOverlayWithWebPage(const std::string& url) {
  logger_.Debug("Sending ShowOverlayWithWebPage message: url=%s", url.c_str());
  overlay::ShowWebPage request;
  request.set_url(url);
  Send(overlay::SHOW_WEB_PAGE, request.SerializeAsString());
}

void OverlayClient::DisableOverlayPopups(const std::set<std::string>& popupGroups) {
  logger_.Debug("Sending DisablePopups message: disabledPopupGroups=%s",
                zarn_1_92_2::String::Join(popupGroups, ",").c_str());
  overlay::DisablePopups request;
  for (const auto& group : popupGroups) request.add_disabled_popups(group);
  Send(overlay::DISABLE_POPUPS, request.SerializeAsString());
}

void OverlayClient::Send(std::uint32_t type, const std::string& content) {
  auto message = std::make_shared<zarn_1_92_2::ZarnPbMessage>();
  message->SetSort(overlay::MESSAGE_SORT);
  message->SetType(type);
  message->SetContent(content);
  connection_->SendAdHocMessage(message);
}

}  // namespace tavrel::peer
