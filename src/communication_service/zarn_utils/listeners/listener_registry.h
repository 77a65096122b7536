#pragma once
// Listeners of the service's components, grouped by the type number of their interface. A
// component calls its own listeners (a `ListenerCaller` keeps them) and then every listener of
// the same interface registered in the service-wide `GenericListenerRegistry`.
//
//   class IAuthLostInternalListener : public zarn::TypeAwareListener<33> {
//   public:
//     virtual void OnAuthLost() = 0;
//   };
//   auto registry = std::make_shared<zarn::GenericListenerRegistry>(loggerRoot);
//   registry->RegisterListener<IAuthLostInternalListener>(sessionManager);
//   zarn::ListenerCaller<IAuthLostInternalListener> authLost(registry, firstListener);
//   authLost.CallListeners(&IAuthLostInternalListener::OnAuthLost);
//
// Listeners removed while a call is under way are skipped. One thread uses each of them.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {

class IListener {
public:
  virtual ~IListener() = default;
};

template <std::uint32_t Type>
class TypeAwareListener : public IListener {
public:
  static constexpr std::uint32_t LISTENER_TYPE = Type;
};

class GenericListenerRegistry {
public:
  explicit GenericListenerRegistry(std::shared_ptr<ILoggerRoot> loggerRoot)
      : logger_("GenericListenerRegistry", std::move(loggerRoot)) {}

  template <typename Interface>
  void RegisterListener(const std::shared_ptr<Interface>& listener) {
    RegisterListener(Interface::LISTENER_TYPE, std::static_pointer_cast<IListener>(listener));
  }
  template <typename Interface>
  void UnregisterListener(const std::shared_ptr<Interface>& listener) {
    UnregisterListener(Interface::LISTENER_TYPE, static_cast<const IListener*>(listener.get()));
  }
  // By type number, for registrars that only know the number; a listener is registered once.
  void RegisterListener(std::uint32_t type, std::shared_ptr<IListener> listener) {
    auto& group = groups_[type];
    for (const auto& present : group) {
      if (present.get() == listener.get()) return;
    }
    group.push_back(std::move(listener));
  }
  void UnregisterListener(std::uint32_t type, const IListener* listener) {
    auto& group = groups_[type];
    for (auto entry = group.begin(); entry != group.end(); ++entry) {
      if (entry->get() == listener) {
        group.erase(entry);
        return;
      }
    }
  }
  // Calls `call(listener)` on every registered listener of the interface, in registration order.
  template <typename Interface, typename Call>
  void CallListeners(const Call& call) {
    const auto snapshot = groups_[Interface::LISTENER_TYPE];
    if (snapshot.empty()) {
      logger_.Trace("No registered listeners of type %u", Interface::LISTENER_TYPE);
      return;
    }
    for (const auto& listener : snapshot) {
      if (!IsRegistered(Interface::LISTENER_TYPE, listener.get())) continue;
      call(*static_cast<Interface*>(listener.get()));
    }
  }

private:
  bool IsRegistered(std::uint32_t type, const IListener* listener) const {
    const auto group = groups_.find(type);
    if (group == groups_.end()) return false;
    for (const auto& present : group->second) {
      if (present.get() == listener) return true;
    }
    return false;
  }

  ContextLogger logger_;
  std::map<std::uint32_t, std::vector<std::shared_ptr<IListener>>> groups_;
};

// The listeners of one interface that a component calls itself (ordered by address, without
// duplicates), followed by the registry's listeners of that interface.
template <typename Interface>
class ListenerCaller {
public:
  explicit ListenerCaller(std::shared_ptr<GenericListenerRegistry> registry,
                          std::shared_ptr<Interface> firstListener = nullptr)
      : registry_(std::move(registry)) {
    AddListener(std::move(firstListener));
  }

  void AddListener(std::shared_ptr<Interface> listener) {
    if (listener) listeners_.insert(std::move(listener));
  }
  void RemoveListener(const std::shared_ptr<Interface>& listener) { listeners_.erase(listener); }

  // Copies the arguments into the call; exceptions of listeners pass through.
  template <typename... Parameters, typename... Arguments>
  void CallListeners(void (Interface::*operation)(Parameters...), const Arguments&... arguments) {
    const auto call = [&](Interface& listener) { (listener.*operation)(arguments...); };
    const auto own = listeners_;
    for (const auto& listener : own) call(*listener);
    registry_->CallListeners<Interface>(call);
  }

private:
  std::shared_ptr<GenericListenerRegistry> registry_;
  std::set<std::shared_ptr<Interface>> listeners_;
};

}  // namespace zarn
