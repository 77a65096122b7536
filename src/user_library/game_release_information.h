#pragma once
// `GameReleaseInformation` is what the client sends the library service about one release: per
// field an action (leave out, unset, set) and, for a set, the value; the user's overrides and the
// integrations' ownership both travel in it. `createAddOwnedGameReleaseBody` turns it into the
// "data" object the service receives.
//
//   GameReleaseInformation information(key);
//   information.owned.set(true);
//   information.subscriptions.set({{"gamepass"}});
//   auto data = createAddOwnedGameReleaseBody(information, GameInformationSource::Imported);

#include <chrono>
#include <concepts>
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "external_platforms/subscription_name.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"

namespace tavrel::json {
class Object;
}

namespace tavrel::user_library::internals {

enum class GameInformationSource : std::int32_t { Manual = 0, Imported = 1 };

// "manual" or "imported".
std::string toString(GameInformationSource source);

struct GameReleaseInformation {
  enum class Action : std::int32_t { None = 0, Unset = 1, Set = 2 };

  template <typename T>
  struct Value {
    fundamentals::Optional<T> value;
    Action action = Action::None;

    void set(T newValue) {
      value = std::move(newValue);
      action = Action::Set;
    }
    // An empty value set fails the request that carries it.
    template <typename U>
    requires std::same_as<std::remove_cvref_t<U>, fundamentals::Optional<T>>
    void set(U&& newValue) {
      value = std::forward<U>(newValue);
      action = Action::Set;
    }
    void unset() {
      value.reset();
      action = Action::Unset;
    }
  };

  using Names = std::vector<std::string>;
  using SecondsTimePoint = std::chrono::sys_seconds;

  GameReleaseInformation() = default;
  explicit GameReleaseInformation(fundamentals::GameReleaseKey releaseKey) : key(std::move(releaseKey)) {}

  const fundamentals::GameReleaseKey& grk() const { return key; }
  bool hasAnyInformation() const;

  Value<std::string> title;
  Value<std::string> sortingTitle;
  Value<Names> tags;
  Value<std::uint8_t> rating;
  Value<std::string> comment;
  Value<bool> hidden;
  Value<std::string> summary;
  Value<Names> developers;
  Value<Names> publishers;
  Value<Names> genres;
  Value<Names> themes;
  Value<SecondsTimePoint> releaseDate;
  Value<bool> owned;
  Value<std::vector<external_platforms_fundamentals::SubscriptionName>> subscriptions;
  std::set<std::string> newTags;
  std::set<std::string> deletedTags;
  fundamentals::GameReleaseKey key;
};

// Throws `TracedError` for a field set without a value or an action outside the enumeration.
json::Object createAddOwnedGameReleaseBody(const GameReleaseInformation& information, GameInformationSource source);

}  // namespace tavrel::user_library::internals
