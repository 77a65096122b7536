#pragma once
// Tells a page that one of its commands failed: each `SendCommandErrorMessageAction` on the bus
// becomes the page message "FrontendRequestFailed" with the command, its arguments, the error
// and optional data.
//
//   CommandErrorMessageSender errors(pageSender);   // a bus monitor for its whole life

#include "communication/action.h"
#include "communication/client_monitor_registry.h"

namespace tavrel::frontend_communication {

class MessageSender;

class CommandErrorMessageSender : public communication::ActionVisitor, public communication::ActionMonitor {
public:
  explicit CommandErrorMessageSender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;
  void visit(const communication::SendCommandErrorMessageAction& action) override;

private:
  MessageSender& sender_;
};

}  // namespace tavrel::frontend_communication
