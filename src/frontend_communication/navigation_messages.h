#pragma once
// Navigation of the pages: requests to show a part of the interface and the frame load events of
// the embedded browser reach a page as page messages; the page's usage-metrics events become
// `FrontendMetricsAction`s.
//
//   NavigationMessageSender navigation(pageSender);     // a bus monitor for its whole life
//   publisher.publishAction<SendLoadEventAction>(FrameLoadEventData::CreateLoadEndData(7, "main", url, 200));
//   MetricsCommandHandler metrics(pageSender);
//   dispatcher.registerPageHandler(metrics);            // "MetricsEvent"

#include <cstdint>
#include <string>

#include <Poco/JSON/Object.h>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "communication/visited_action.h"
#include "frontend_communication/command_handler.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

namespace tavrel::frontend_communication {

class MessageSender;

enum class FrameLoadEvent : std::int32_t { LoadStart = 0, LoadEnd = 1, LoadRedirect = 2, LoadExternally = 3 };

struct FrameLoadEventData {
  FrameLoadEventData(FrameLoadEvent event, std::int64_t frameId, std::string frameName, std::string url,
                     std::int32_t httpStatusCode, std::string redirectUrl);
  static FrameLoadEventData CreateLoadEndData(std::int64_t frameId, std::string frameName, std::string url,
                                              std::int32_t httpStatusCode);
  static FrameLoadEventData CreateLoadRedirectData(std::int64_t frameId, std::string frameName, std::string url,
                                                   std::string redirectUrl);

  FrameLoadEvent event;
  std::int64_t frameId;
  std::string frameName;
  std::string url;
  std::int32_t httpStatusCode;
  std::string redirectUrl;
};

class SendLoadEventAction final : public communication::VisitedAction<SendLoadEventAction> {
public:
  explicit SendLoadEventAction(FrameLoadEventData data) : data_(std::move(data)) {}
  const FrameLoadEventData& frameLoadEventData() const { return data_; }

private:
  FrameLoadEventData data_;
};

class FrontendMetricsAction final : public communication::VisitedAction<FrontendMetricsAction> {
public:
  // A given data object is copied and the argument emptied.
  FrontendMetricsAction(std::string eventType, std::string date, fundamentals::Optional<Poco::JSON::Object> data);
  const std::string& eventType() const { return eventType_; }
  const std::string& date() const { return date_; }
  const fundamentals::Optional<Poco::JSON::Object>& data() const { return data_; }

private:
  std::string eventType_;
  std::string date_;
  fundamentals::Optional<Poco::JSON::Object> data_;
};

class NavigationMessageSender : private communication::ActionVisitor, public communication::ActionMonitor {
public:
  explicit NavigationMessageSender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;

private:
  void visit(const SendLoadEventAction& action) override;
  void visit(const communication::ShowLoginFormAction& action) override;
  void visit(const communication::ShowRegisterFormAction& action) override;
  void visit(const communication::ShowOfflinePageAction& action) override;
  void visit(const communication::ShowRedeemPageAction& action) override;
  void visit(const communication::ShowFriendsWindowAction& action) override;
  void visit(const communication::ShowMessagesWindowAction& action) override;
  void visit(const communication::ShowSettingsWindowAction& action) override;
  void visit(const communication::ShowDownloadsAction& action) override;
  void visit(const communication::ShowStoreAction& action) override;
  void visit(const communication::ShowLibraryAction& action) override;
  void visit(const communication::SendCampaignPayloadUpdateAction& action) override;
  void visit(const communication::ToggleSearchAction& action) override;

  void sendBare(const std::string& command);

  MessageSender& sender_;
};

class MetricsCommandHandler : public CommandHandler, private communication::ActionPublisher {
public:
  using CommandHandler::CommandHandler;
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  void onMetricsEvent(PageArguments arguments);
};

}  // namespace tavrel::frontend_communication

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::frontend_communication::FrameLoadEvent> {
  static std::string toValueName(const frontend_communication::FrameLoadEvent& value);
};
