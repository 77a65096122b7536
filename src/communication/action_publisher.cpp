#include "communication/action_publisher.h"

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "error_handling/traced_error.h"

namespace tavrel::communication {

namespace {

ClientMonitorRegistry::Call deliveryOf(std::unique_ptr<Action> action) {
  if (!action) throw error_handling::UndefinedBehaviorError("An empty action cannot be published.");
  std::shared_ptr<const Action> shared(std::move(action));
  return [shared](AbstractMonitor* monitor) {
    if (auto* actionMonitor = dynamic_cast<ActionMonitor*>(monitor)) actionMonitor->handleAction(*shared);
  };
}

}  // namespace

void ActionPublisher::publishAction(std::unique_ptr<Action> action) {
  ClientMonitorRegistry::Instance().push(deliveryOf(std::move(action)));
}

void AnyThreadActionPublisher::publishAction(std::unique_ptr<Action> action) {
  ClientMonitorRegistry::Instance().postFromAnyThread(deliveryOf(std::move(action)));
}

}  // namespace tavrel::communication
