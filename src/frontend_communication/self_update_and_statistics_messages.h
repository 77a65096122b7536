#pragma once
// The client's update check and the statistics histograms, as page commands and page messages.
//
//   SelfUpdateCommandHandler updates(pageSender);     // "CheckForTavrelUpdate"
//   SelfUpdateMessageSender updateNews(pageSender);   // "TavrelUpdateStateChange", "NativeUpdateButtonClicked"
//   StatisticsCommandHandler statistics(pageSender);  // "GetStatistics"
//   StatisticsSender histograms(pageSender);          // "HistogramData"

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "frontend_communication/command_handler.h"

namespace tavrel::frontend_communication {

class SelfUpdateCommandHandler : private communication::ActionPublisher, public CommandHandler {
public:
  explicit SelfUpdateCommandHandler(MessageSender& sender) : CommandHandler(sender) {}
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  void onCheckForTavrelUpdate(PageArguments arguments);
};

class StatisticsCommandHandler : public CommandHandler, private communication::ActionPublisher {
public:
  using CommandHandler::CommandHandler;
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  // A request it cannot read is reported to the page and then thrown to the dispatcher.
  void onGetStatistics(PageArguments arguments);
};

class SelfUpdateMessageSender : private communication::ActionVisitor, public communication::ActionMonitor {
public:
  explicit SelfUpdateMessageSender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;

private:
  void visit(const communication::SelfUpdateStateChangedAction& action) override;
  void visit(const communication::SelfUpdateNativeButtonClickedAction& action) override;

  MessageSender& sender_;
};

class StatisticsSender : private communication::ActionVisitor, public communication::ActionMonitor {
public:
  explicit StatisticsSender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;

private:
  void visit(const statistics::SendHistogramStatisticsAction& action) override;

  MessageSender& sender_;
};

}  // namespace tavrel::frontend_communication
