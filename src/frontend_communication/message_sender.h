#pragma once
// The one way native code talks to a page: a JSON text for the page that the sender belongs to.
//
//   JsonMessageBuilder builder;
//   builder.makeCommand("ShowLibrary");
//   sender.publishToJs(builder.toString());

#include <string>

namespace tavrel::frontend_communication {

class MessageSender {
public:
  virtual void publishToJs(const std::string& json) = 0;
  virtual ~MessageSender() = default;
};

}  // namespace tavrel::frontend_communication
