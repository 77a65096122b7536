#include "communication/client_monitor_registry.h"

#include <algorithm>
#include <exception>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"

namespace tavrel::communication {

ClientMonitorRegistry& ClientMonitorRegistry::Instance() {
  static ClientMonitorRegistry registry;
  return registry;
}

ClientMonitorRegistry::ClientMonitorRegistry() { guard_.verifyThread("ClientMonitorRegistry::ClientMonitorRegistry"); }

ClientMonitorRegistry::~ClientMonitorRegistry() = default;

void ClientMonitorRegistry::registerMonitor(AbstractMonitor* monitor) {
  guard_.verifyThread("ClientMonitorRegistry::registerMonitor");
  monitors_.push_back({monitor, false});
}

void ClientMonitorRegistry::unregisterMonitor(AbstractMonitor* monitor) {
  guard_.verifyThread("ClientMonitorRegistry::unregisterMonitor");
  const auto live = std::find_if(monitors_.rbegin(), monitors_.rend(), [monitor](const Entry& entry) {
    return entry.monitor == monitor && !entry.unregistered;
  });
  if (live != monitors_.rend()) live->unregistered = true;
}

void ClientMonitorRegistry::push(Call call) {
  guard_.verifyThread("ClientMonitorRegistry::push");
  calls_.push_back(std::move(call));
}

void ClientMonitorRegistry::postFromAnyThread(Call call) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(call));
}

void ClientMonitorRegistry::adoptPostedCalls() {
  std::lock_guard lock(postedMutex_);
  while (!posted_.empty()) {
    calls_.push_back(std::move(posted_.front()));
    posted_.pop_front();
  }
}

void ClientMonitorRegistry::serviceCalls() {
  guard_.verifyThread("ClientMonitorRegistry::serviceCalls");
  adoptPostedCalls();
  while (!calls_.empty()) {
    const Call call = calls_.front();
    calls_.pop_front();
    // Monitors registered meanwhile are appended and reached by this walk.
    for (auto entry = monitors_.begin(); entry != monitors_.end(); ++entry) {
      if (!entry->unregistered) offer(call, entry->monitor);
    }
    if (calls_.empty()) adoptPostedCalls();
  }
  monitors_.remove_if([](const Entry& entry) { return entry.unregistered; });
}

void ClientMonitorRegistry::offer(const Call& call, AbstractMonitor* monitor) {
  // One failing monitor must not cost the others the call.
  try {
    call(monitor);
  } catch (const std::exception& error) {
    service_library::Logger::Error("A bus monitor failed to handle a call: {}",
                                   error_handling::shortErrorMessage(error));
  } catch (...) {
    service_library::Logger::Error("A bus monitor failed to handle a call with an unknown error.");
  }
}

AbstractMonitor::AbstractMonitor() { ClientMonitorRegistry::Instance().registerMonitor(this); }

AbstractMonitor::~AbstractMonitor() { ClientMonitorRegistry::Instance().unregisterMonitor(this); }

}  // namespace tavrel::communication
