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

}  // namespace zarn_1_92_2
