#pragma once
// Listeners of the peer library's internal components, grouped by the type number of their
// interface: a component calls its own listeners and then every listener of the same interface
// registered in the library's `GenericListenerRegistry`. These are the communication
// service's registry and callers; `FailureReason` is what failure operations receive.
//
//   auto registry = std::make_shared<zarn_1_92_2::GenericListenerRegistry>(loggerRoot);
//   registry->RegisterListener<zarn_1_92_2::IAuthLostInternalListener>(gameFacade);
//   zarn_1_92_2::GenericListenerCaller<zarn_1_92_2::IAuthLostInternalListener> authLost(registry);
//   authLost.CallListeners(&zarn_1_92_2::IAuthLostInternalListener::OnAuthLost);
//
// A `GenericListenerRegistrar` registers by type number, within the range it serves:
//
//   zarn_1_92_2::GenericListenerRegistrar registrar("InternalRegistrar", 89, registry, loggerRoot);
//   registrar.Register(33, listener);

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/failure_reason.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"

namespace zarn_1_92_2 {

using zarn::FailureReason;
using zarn::GenericListenerRegistry;
using zarn::IListener;
template <std::uint32_t Type>
using TypeAwareListener = zarn::TypeAwareListener<Type>;
template <typename Interface>
using GenericListenerCaller = zarn::ListenerCaller<Interface>;
template <typename Interface>
using ListenerCaller = zarn::ListenerCaller<Interface>;

class GenericListenerRegistrar {
public:
  GenericListenerRegistrar(std::string name, std::uint32_t maxType, std::shared_ptr<GenericListenerRegistry> registry,
                           std::shared_ptr<zarn::ILoggerRoot> loggerRoot)
      : logger_(std::move(name), std::move(loggerRoot)), maxType_(maxType), registry_(std::move(registry)) {}

  // A type number beyond the range is refused with an error line.
  void Register(std::uint32_t type, std::shared_ptr<IListener> listener) {
    if (!InRange(type)) return;
    registry_->RegisterListener(type, std::move(listener));
  }
  void Unregister(std::uint32_t type, const IListener* listener) {
    if (!InRange(type)) return;
    registry_->UnregisterListener(type, listener);
  }
  const std::shared_ptr<GenericListenerRegistry>& GetRegistry() const { return registry_; }

private:
  bool InRange(std::uint32_t type) const {
    if (type <= maxType_) return true;
    logger_.Error("Listener type %u is out of range", type);
    return false;
  }

  zarn::ContextLogger logger_;
  std::uint32_t maxType_;
  std::shared_ptr<GenericListenerRegistry> registry_;
};

}  // namespace zarn_1_92_2
