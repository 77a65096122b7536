#pragma once
// Tells the web user interface that one of its commands failed: the command's name, its
// arguments, a short error text and optional extra data.
//
//   publisher.publishAction<SendCommandErrorMessageAction>(
//       PreviewBuildAction::frontendCommandName(), action.frontendCommandArguments(), "Build not found",
//       fundamentals::nullopt);

#include <string>

#include <Poco/JSON/Object.h>

#include "communication/visited_action.h"
#include "fundamentals/optional.h"

namespace tavrel::communication {

class SendCommandErrorMessageAction final : public VisitedAction<SendCommandErrorMessageAction> {
public:
  SendCommandErrorMessageAction(std::string requestedCommand, Poco::JSON::Object requestedArguments, std::string error,
                                fundamentals::Optional<Poco::JSON::Object> data)
      : requestedCommand_(std::move(requestedCommand)),
        requestedArguments_(std::move(requestedArguments)),
        error_(std::move(error)),
        data_(std::move(data)) {}
  const std::string& requestedCommand() const { return requestedCommand_; }
  const Poco::JSON::Object& requestedArguments() const { return requestedArguments_; }
  const std::string& error() const { return error_; }
  const fundamentals::Optional<Poco::JSON::Object>& data() const { return data_; }

private:
  std::string requestedCommand_;
  Poco::JSON::Object requestedArguments_;
  std::string error_;
  fundamentals::Optional<Poco::JSON::Object> data_;
};

}  // namespace tavrel::communication
