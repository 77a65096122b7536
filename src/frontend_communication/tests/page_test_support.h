#pragma once
// What the page tests share: a page that records what native code sends it, a recorder of
// every action published on the real bus, and JSON reading helpers.

#include <memory>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "frontend_communication/command_handler.h"
#include "frontend_communication/message_sender.h"

namespace tavrel::frontend_communication::testing_support {

class RecordingPage : public MessageSender {
public:
  void publishToJs(const std::string& json) override { texts.push_back(json); }
  std::vector<std::string> texts;
};

// Every action the bus delivers, cloned, in delivery order.
class ActionRecorder : public communication::ActionMonitor {
public:
  void handleAction(const communication::Action& action) override { actions.push_back(action.clone()); }

  template <typename Concrete>
  std::vector<const Concrete*> all() const {
    std::vector<const Concrete*> found;
    for (const auto& action : actions)
      if (const auto* concrete = dynamic_cast<const Concrete*>(action.get())) found.push_back(concrete);
    return found;
  }
  // The one action of that kind; fails the test otherwise.
  template <typename Concrete>
  const Concrete& only() const {
    const auto found = all<Concrete>();
    if (found.size() != 1 || actions.size() != 1)
      throw std::runtime_error("expected exactly one action of the kind, got " + std::to_string(actions.size()));
    return *found.front();
  }

  std::vector<std::unique_ptr<communication::Action>> actions;
};

inline void drainBus() { communication::ClientMonitorRegistry::Instance().serviceCalls(); }

// The page text of a command: {"Command": command, "Arguments": arguments}, without "Arguments"
// for the empty text.
inline std::string commandText(const std::string& command, const std::string& arguments) {
  return R"({"Command":")" + command + "\"" + (arguments.empty() ? "" : R"(,"Arguments":)" + arguments) + "}";
}

inline Poco::JSON::Object::Ptr parsedObject(const std::string& text) {
  Poco::JSON::Parser parser;
  return parser.parse(text).extract<Poco::JSON::Object::Ptr>();
}

// A page command handler on a recording page and the real bus: `send` runs a command's registered
// callback as the page's dispatcher would, then delivers what it published.
template <typename Handler>
class CommandHandlerFixture : public ::testing::Test {
protected:
  CommandHandlerFixture() { handler.registerMessageFromBrowserCallbacks(callbacks); }

  void send(const std::string& command, const std::string& arguments) {
    callbacks.at(BrowserMessageFilter::ForCommand(command))(arguments.empty() ? nullptr : parsedObject(arguments));
    drainBus();
  }

  RecordingPage page;
  Handler handler{page};
  CallbackMap callbacks;
  ActionRecorder recorder;
};

}  // namespace tavrel::frontend_communication::testing_support
