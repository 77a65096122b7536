#include "communication/pusher_publishers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "communication/action_publisher.h"

namespace tavrel::communication {
namespace {

class PusherRecorder : public PusherToFrontendMonitor, public FrontendToPusherMonitor {
public:
  void handleMessageFromPusher(const std::string& type, const std::string& data,
                               const fundamentals::Optional<unsigned long long>& id) override {
    events.push_back(type + "|" + data + "|" + (id ? std::to_string(*id) : "none"));
  }
  void handlePusherConnected() override { events.push_back("connected"); }
  void handlePusherDisconnected() override { events.push_back("disconnected"); }
  void handleSubscribeToTypes(const std::vector<std::string>& types) override {
    events.push_back("subscribe " + std::to_string(types.size()));
  }

  std::vector<std::string> events;
};

class OnlyActions : public ActionMonitor {
public:
  void handleAction(const Action&) override { ++actions; }
  int actions = 0;
};

TEST(PusherPublishers, CallsReachTheirMonitorsInOrderWithCopiedArguments) {
  ClientMonitorRegistry::Instance().serviceCalls();
  PusherRecorder recorder;
  OnlyActions other;
  {
    std::string type = "friend_online";
    PusherToFrontendPublisher pusher;
    pusher.publishPusherConnected();
    pusher.publishMessageFromPusher(type, "{}", fundamentals::nullopt);
    pusher.publishMessageFromPusher(type, "{\"a\":1}", 0ULL);
    type.clear();
    FrontendToPusherPublisher().publishSubscribeToTypes({});
    pusher.publishPusherDisconnected();
  }
  ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_EQ((std::vector<std::string>{"connected", "friend_online|{}|none", "friend_online|{\"a\":1}|0", "subscribe 0",
                                      "disconnected"}),
            recorder.events);
  EXPECT_EQ(0, other.actions);
}

TEST(PusherPublishers, AMessageWithoutMonitorsIsDropped) {
  PusherToFrontendPublisher().publishMessageFromPusher("t", "d", 1ULL);
  EXPECT_NO_THROW(ClientMonitorRegistry::Instance().serviceCalls());
}

}  // namespace
}  // namespace tavrel::communication
