#include "communication/action_publisher.h"

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "error_handling/traced_error.h"

namespace tavrel::communication {

void ActionPublisher::publishAction(std::unique_ptr<Action> action) {
  if (!action) throw error_handling::UndefinedBehaviorError("An empty action cannot be published.");
  std::shared_ptr<const Action> shared(std::move(action));
  ClientMonitorRegistry::Instance().push([shared](AbstractMonitor* monitor) {
    if (auto* actionMonitor = dynamic_cast<ActionMonitor*>(monitor)) actionMonitor->handleAction(*shared);
  });
}

}  // namespace tavrel::communication
