#pragma once
// The base of every listener on the internal thread: it registers itself with the
// application's internal registrar under its interface's type number while it lives.
//
//   class AuthLostWatcher : public zarn_1_92_2::InternalSelfRegisteringListener<zarn_1_92_2::IAuthLostInternalListener>
//   { public:
//     explicit AuthLostWatcher(tavrel::peer::PeerContext* context) : InternalSelfRegisteringListener(context) {}
//     void OnAuthLost() override { ... }
//   };
//
// The registry does not own such a listener; its owner keeps it alive.

#include <memory>

#include "peer/peer_context.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/listeners/listener_registry.h"

namespace zarn_1_92_2 {

template <typename Interface>
class InternalSelfRegisteringListener : public Interface {
public:
  explicit InternalSelfRegisteringListener(tavrel::peer::PeerContext* peerContext)
      : registrar_(peerContext->GetApplication()->GetInternalListenerRegistrar()) {
    registrar_->Register(Interface::LISTENER_TYPE, std::shared_ptr<IListener>(std::shared_ptr<IListener>(), Self()));
  }
  ~InternalSelfRegisteringListener() override { registrar_->Unregister(Interface::LISTENER_TYPE, Self()); }
  InternalSelfRegisteringListener(const InternalSelfRegisteringListener&) = delete;
  InternalSelfRegisteringListener& operator=(const InternalSelfRegisteringListener&) = delete;

private:
  IListener* Self() { return static_cast<IListener*>(static_cast<Interface*>(this)); }

  GenericListenerRegistrar* registrar_;
};

}  // namespace zarn_1_92_2
