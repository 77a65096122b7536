#include "backend_apis/internet_connectivity_monitor.h"

#include "communication/client_actions.h"
#include "service_library/logger.h"

namespace tavrel::backend_apis {

using service_library::Logger;

InternetConnectivityMonitor::InternetConnectivityMonitor(bool networkInterfaceAvailable,
                                                         connectivity::ApiStatus apiStatus,
                                                         const fundamentals::SteadyClock& clock)
    : networkInterfaceAvailable_(networkInterfaceAvailable),
      apiStatus_(apiStatus),
      clock_(clock),
      sinceLastOnline_(clock) {
  sinceLastOnline_.reset();
}

bool InternetConnectivityMonitor::isOnline() const { return isApiOnline() && networkInterfaceAvailable_; }

bool InternetConnectivityMonitor::isApiOnline() const { return apiStatus_ == connectivity::ApiStatus::Online; }

void InternetConnectivityMonitor::setApiStatus(connectivity::ApiStatus status) {
  const bool wasOnline = isOnline();
  apiStatus_ = status;
  notifyIfConnectivityChanged(wasOnline);
}

void InternetConnectivityMonitor::setNetworkInterfaceAvailable(bool available) {
  const bool wasOnline = isOnline();
  networkInterfaceAvailable_ = available;
  notifyIfConnectivityChanged(wasOnline);
}

std::chrono::milliseconds InternetConnectivityMonitor::offlineFor() const {
  std::chrono::milliseconds total{0};
  const auto& starts = sinceLastOnline_.starts();
  const auto& stops = sinceLastOnline_.stops();
  for (std::size_t lap = 0; lap < starts.size(); ++lap) {
    const auto end = lap < stops.size() ? stops[lap] : clock_.now();
    total += std::chrono::duration_cast<std::chrono::milliseconds>(end - starts[lap]);
  }
  return total;
}

void InternetConnectivityMonitor::notifyIfConnectivityChanged(bool wasOnline) {
  const bool online = isOnline();
  if (online != wasOnline) {
    const auto since = offlineFor();
    Logger::Info("Internet connectivity changed: was online={}, is online={}, last online={}ms ago.", wasOnline, online,
                 since.count());
    if (wasOnline) sinceLastOnline_.start();
    publishAction<communication::InternetConnectivityChangedAction>(online, since);
  }
  if (online) {
    sinceLastOnline_.stop();
    sinceLastOnline_.reset();
  }
}

}  // namespace tavrel::backend_apis
