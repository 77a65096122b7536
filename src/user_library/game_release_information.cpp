#include "user_library/game_release_information.h"

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/chrono_algorithms.h"
#include "json/object.h"

namespace tavrel::user_library::internals {

namespace {

using Action = GameReleaseInformation::Action;

template <typename T, typename Encoder>
void setField(const std::string& key, json::Object& object, const GameReleaseInformation::Value<T>& field,
              Encoder encoder) {
  switch (field.action) {
    case Action::None:
      return;
    case Action::Unset:
      object.set(key, std::nullopt);
      return;
    case Action::Set:
      if (!field.value) {
        throw error_handling::TracedError(fmt::format("Trying to set field '{}' but the value to set is empty!", key));
      }
      encoder(object, key, *field.value);
      return;
  }
  throw error_handling::TracedError(
      fmt::format("Unrecognized GameReleaseInformation::Action value: {}", static_cast<std::int32_t>(field.action)));
}

template <typename Range, typename Text>
json::Array<json::Object> nameList(const Range& names, Text text) {
  json::Array<json::Object> array;
  for (const auto& name : names) array.add(json::Object().set("name", text(name)));
  return array;
}

const auto releaseInformationPlain = [](json::Object& object, const std::string& key, const auto& value) {
  object.set(key, value);
};

}  // namespace

std::string toString(GameInformationSource source) {
  switch (source) {
    case GameInformationSource::Manual:
      return "manual";
    case GameInformationSource::Imported:
      return "imported";
  }
  throw error_handling::TracedError(fmt::format(
      "Unrecognised conversion of the strong enumeration type GameInformationSource({}) to its weak type mapping.",
      static_cast<std::int32_t>(source)));
}

bool GameReleaseInformation::hasAnyInformation() const {
  const auto any = [](const auto&... fields) { return ((fields.action != Action::None) || ...); };
  return any(title, sortingTitle, tags, rating, comment, hidden, summary, developers, publishers, genres, themes,
             releaseDate, owned, subscriptions) ||
         !newTags.empty() || !deletedTags.empty();
}

json::Object createAddOwnedGameReleaseBody(const GameReleaseInformation& information, GameInformationSource source) {
  // Converted only when a sourced field is written, so a bad source fails only such a body.
  const auto sourced = [source](const auto& value) {
    return json::Object().set("value", value).set("source", toString(source));
  };
  const auto identity = [](const std::string& text) { return text; };
  const auto sourcedText = [&](json::Object& object, const std::string& key, const std::string& value) {
    object.set(key, sourced(value));
  };
  const auto sourcedNames = [&](json::Object& object, const std::string& key,
                                const GameReleaseInformation::Names& names) {
    object.set(key, sourced(nameList(names, identity)));
  };
  const auto names = [&](json::Object& object, const std::string& key, const GameReleaseInformation::Names& list) {
    object.set(key, nameList(list, identity));
  };
  json::Object object;
  setField("title", object, information.title, sourcedText);
  setField("summary", object, information.summary, sourcedText);
  setField("hidden", object, information.hidden, releaseInformationPlain);
  setField("my_rating", object, information.rating,
           [](json::Object& target, const std::string& key, std::uint8_t value) {
             target.set(key, static_cast<int>(value));
           });
  setField("tags", object, information.tags, names);
  if (!information.newTags.empty()) object.set("new_tags", nameList(information.newTags, identity));
  if (!information.deletedTags.empty()) object.set("deleted_tags", nameList(information.deletedTags, identity));
  setField("developers", object, information.developers, sourcedNames);
  setField("publishers", object, information.publishers, sourcedNames);
  setField("genres", object, information.genres, sourcedNames);
  setField("themes", object, information.themes, sourcedNames);
  setField("release_dates", object, information.releaseDate,
           [&](json::Object& target, const std::string& key, const GameReleaseInformation::SecondsTimePoint& date) {
             json::Array<json::Object> dates;
             dates.add(json::Object().set("date", fundamentals::chrono_algorithms::asIso8601(
                                                      std::chrono::time_point_cast<std::chrono::microseconds>(date))));
             target.set(key, sourced(dates));
           });
  setField("my_sorting_title", object, information.sortingTitle, releaseInformationPlain);
  setField("subscriptions", object, information.subscriptions,
           [](json::Object& target, const std::string& key,
              const std::vector<external_platforms_fundamentals::SubscriptionName>& list) {
             target.set(key, nameList(list, [](const auto& name) { return name.text; }));
           });
  setField("comment", object, information.comment, sourcedText);
  setField("owned", object, information.owned, releaseInformationPlain);
  return object;
}

}  // namespace tavrel::user_library::internals
