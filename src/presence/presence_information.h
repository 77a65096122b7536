#pragma once
// The user's own presence as the client last knows it.
//
//   PresenceInformation information(Presence::online);
//   fmt::format("{}", information.presence());        // "online"

#include "presence/presence_actions.h"

namespace tavrel::presence {

class PresenceInformation {
public:
  explicit PresenceInformation(Presence presence = Presence::offline) : presence_(presence) {}
  Presence presence() const { return presence_; }
  void setPresence(Presence presence) { presence_ = presence; }

private:
  Presence presence_;
};

}  // namespace tavrel::presence
