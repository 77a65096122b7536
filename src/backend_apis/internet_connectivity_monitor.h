#pragma once
// One online flag from the connectivity checks: online when the store's API answers online and a
// network interface is available. Each change is published on the bus as
// `InternetConnectivityChangedAction`, with how long ago the client was last online.
//
//   InternetConnectivityMonitor monitor(true, connectivity::ApiStatus::Unknown);
//   QObject::connect(&checker, &InternetConnectivityChecker::apiStatusChecked,
//                    [&](connectivity::ApiStatus status) { monitor.setApiStatus(status); });
//
// Used on the bus's owner thread only: its setters publish.

#include <chrono>

#include "communication/action_publisher.h"
#include "connectivity/internet_connectivity_checker.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/stopwatch.h"

namespace tavrel::backend_apis {

class InternetConnectivityMonitor : public communication::ActionPublisher {
public:
  // The initial values never publish.
  InternetConnectivityMonitor(
      bool networkInterfaceAvailable, connectivity::ApiStatus apiStatus,
      const fundamentals::SteadyClock& clock = fundamentals::stdChronoClock<std::chrono::steady_clock>);

  bool isOnline() const;
  bool isApiOnline() const;
  bool isNetworkInterfaceAvailable() const { return networkInterfaceAvailable_; }
  connectivity::ApiStatus apiStatus() const { return apiStatus_; }

  void setApiStatus(connectivity::ApiStatus status);
  void setNetworkInterfaceAvailable(bool available);
  void notifyIfConnectivityChanged(bool wasOnline);

private:
  std::chrono::milliseconds offlineFor() const;

  bool networkInterfaceAvailable_;
  connectivity::ApiStatus apiStatus_;
  const fundamentals::SteadyClock& clock_;
  fundamentals::Stopwatch sinceLastOnline_;
};

}  // namespace tavrel::backend_apis
