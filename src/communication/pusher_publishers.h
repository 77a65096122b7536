#pragma once
// Notification-pusher traffic over the action bus, as typed monitor calls: notifications and the
// connection state from the pusher side to the web page, and the page's subscriptions back.
//
//   class PageHandler : public PusherToFrontendMonitor { ... };      // registered while it lives
//   PusherToFrontendPublisher().publishMessageFromPusher("friend_online", data, fundamentals::nullopt);
//   ClientMonitorRegistry::Instance().serviceCalls();               // PageHandler hears it
//
// Publishing runs on the bus's owner thread only; calls carry copies of their arguments.

#include <string>
#include <vector>

#include "communication/client_monitor_registry.h"
#include "fundamentals/optional.h"

namespace tavrel::communication {

class PusherToFrontendMonitor : public virtual AbstractMonitor {
public:
  virtual void handleMessageFromPusher(const std::string& type, const std::string& data,
                                       const fundamentals::Optional<unsigned long long>& id) = 0;
  virtual void handlePusherConnected() = 0;
  virtual void handlePusherDisconnected() = 0;
};

class FrontendToPusherMonitor : public virtual AbstractMonitor {
public:
  virtual void handleSubscribeToTypes(const std::vector<std::string>& types) = 0;
};

class PusherToFrontendPublisher {
public:
  void publishMessageFromPusher(const std::string& type, const std::string& data,
                                const fundamentals::Optional<unsigned long long>& id);
  void publishPusherConnected();
  void publishPusherDisconnected();
};

class FrontendToPusherPublisher {
public:
  virtual ~FrontendToPusherPublisher() = default;

  void publishSubscribeToTypes(const std::vector<std::string>& types);
};

}  // namespace tavrel::communication
