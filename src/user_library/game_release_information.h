#pragma once
// What the client sends the library service about one release the user changed: each field
// either left out (no change), unset, or set to a value.
//
//   GameReleaseInformation information{key};
//   information.title.set(std::string("My title"));
//   information.title.action;                          // Action::Set

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"

namespace tavrel::user_library::internals {

struct GameReleaseInformation {
  enum class Action : std::int32_t { NoChange = 0, Unset = 1, Set = 2 };

  template <typename T>
  struct Value {
    fundamentals::Optional<T> value;
    Action action = Action::NoChange;

    void set(fundamentals::Optional<T> newValue) {
      value = std::move(newValue);
      action = Action::Set;
    }
  };

  fundamentals::GameReleaseKey key;
  Value<std::string> title;
  Value<std::string> sortingTitle;
  Value<std::vector<std::string>> tags;
  Value<unsigned char> rating;
  Value<bool> hidden;
  Value<std::string> summary;
  Value<std::vector<std::string>> developers;
  Value<std::vector<std::string>> publishers;
  Value<std::vector<std::string>> genres;
  Value<std::vector<std::string>> themes;
  Value<fundamentals::chrono_algorithms::EpochTimePoint> firstReleaseDate;
};

}  // namespace tavrel::user_library::internals
