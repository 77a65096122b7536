#include "communication/pusher_publishers.h"

namespace tavrel::communication {

namespace {

// Queues `handle` for every registered monitor of the interface; others ignore the call.
template <typename Monitor, typename Handle>
void pushToMonitorsOf(Handle handle) {
  ClientMonitorRegistry::Instance().push([handle = std::move(handle)](AbstractMonitor* monitor) {
    if (auto* typed = dynamic_cast<Monitor*>(monitor)) handle(*typed);
  });
}

}  // namespace

void PusherToFrontendPublisher::publishMessageFromPusher(const std::string& type, const std::string& data,
                                                         const fundamentals::Optional<unsigned long long>& id) {
  pushToMonitorsOf<PusherToFrontendMonitor>(
      [type, data, id](PusherToFrontendMonitor& monitor) { monitor.handleMessageFromPusher(type, data, id); });
}

void PusherToFrontendPublisher::publishPusherConnected() {
  pushToMonitorsOf<PusherToFrontendMonitor>([](PusherToFrontendMonitor& monitor) { monitor.handlePusherConnected(); });
}

void PusherToFrontendPublisher::publishPusherDisconnected() {
  pushToMonitorsOf<PusherToFrontendMonitor>(
      [](PusherToFrontendMonitor& monitor) { monitor.handlePusherDisconnected(); });
}

void FrontendToPusherPublisher::publishSubscribeToTypes(const std::vector<std::string>& types) {
  pushToMonitorsOf<FrontendToPusherMonitor>(
      [types](FrontendToPusherMonitor& monitor) { monitor.handleSubscribeToTypes(types); });
}

}  // namespace tavrel::communication
