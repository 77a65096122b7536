#include "frontend_communication/command_error_message_sender.h"

#include <sstream>

#include <Poco/JSON/Object.h>

#include "communication/send_command_error_message_action.h"
#include "frontend_communication/message_sender.h"
#include "frontend_communication/page_json_literal.h"
#include "fundamentals/json_message_builder.h"
#include "json/masking.h"
#include "service_library/logger.h"

namespace tavrel::frontend_communication {

void CommandErrorMessageSender::handleAction(const communication::Action& action) { action.execute(*this); }

void CommandErrorMessageSender::visit(const communication::SendCommandErrorMessageAction& action) {
  fundamentals::JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("FrontendRequestFailed");
  arguments.addStringProperty("requestedCommand", action.requestedCommand())
      .addStringProperty("error", action.error())
      .addObjectFromLiteral("requestedArguments", compactJsonText(action.requestedArguments()));
  if (action.data())
    arguments.addObjectFromLiteral("data", compactJsonText(*action.data()));
  else
    arguments.addNull("data");
  // The arguments may carry a branch password or a sign-in code: never in the clear.
  service_library::Logger::Info(
      "Sending FrontendRequestFailed command to frontend with command '{}' and arguments '{}', error: '{}', data: "
      "'{}'.",
      action.requestedCommand(), json::maskedJsonText(action.requestedArguments()), action.error(),
      action.data() ? json::maskedJsonText(*action.data()) : std::string("<NULL>"));
  sender_.publishToJs(builder.toString());
}

}  // namespace tavrel::frontend_communication
