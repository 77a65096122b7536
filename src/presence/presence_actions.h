#pragma once
// The user's own presence: what the pages ask for and what the presence service confirmed.
//
//   publisher.publishAction<PresenceChangeRequestedAction>(Presence::invisible);

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "communication/visited_action.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

namespace tavrel::presence {

enum class Presence : std::int32_t { offline = 0, online = 1, invisible = 2 };

class PresenceChangeRequestedAction final : public communication::VisitedAction<PresenceChangeRequestedAction> {
public:
  explicit PresenceChangeRequestedAction(Presence presence) : presence_(presence) {}
  Presence presence() const { return presence_; }

private:
  Presence presence_;
};

class PresenceStatusUpdatedAction final : public communication::VisitedAction<PresenceStatusUpdatedAction> {
public:
  explicit PresenceStatusUpdatedAction(Presence presence) : presence_(presence) {}
  Presence presence() const { return presence_; }

private:
  Presence presence_;
};

namespace internals {
inline constexpr std::array<std::string_view, 3> presenceNames{"offline", "online", "invisible"};
}  // namespace internals

}  // namespace tavrel::presence

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::presence::Presence> {
  static std::string toValueName(const presence::Presence& value) {
    return nameInSequence("Presence", presence::internals::presenceNames, value);
  }
  static Optional<presence::Presence> tryFromValueName(std::string_view name) {
    return findInSequence<presence::Presence>(presence::internals::presenceNames, name);
  }
};
