#pragma once
// One listener call made on the scheduler's next pass rather than inside the operation that
// decided it: the caller's listener first, then the registry's listeners of that interface.
//
//   scheduler->Schedule(std::make_shared<zarn::ListenerCallerTask<IUpdateListener>>(
//       registry, listener, &IUpdateListener::OnUpdateSuccess, id));
//
// The task keeps the registry, the listener and copies of the arguments until it has run.

#include <functional>
#include <memory>

#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/scheduling/deferred_task.h"

namespace zarn {

template <typename Interface>
class ListenerCallerTask : public DeferredTaskBase {
public:
  template <typename... Parameters, typename... Arguments>
  ListenerCallerTask(std::shared_ptr<GenericListenerRegistry> registry, std::shared_ptr<Interface> listener,
                     void (Interface::*operation)(Parameters...), Arguments... arguments)
      : DeferredTaskBase(TimeInterval(0), false, true), caller_(std::move(registry), std::move(listener)) {
    call_ = [this, operation, arguments...] { caller_.CallListeners(operation, arguments...); };
  }

  void Run() override { call_(); }

private:
  ListenerCaller<Interface> caller_;
  std::function<void()> call_;
};

}  // namespace zarn
