#include "user_library/game_pieces_requests.h"

#include <vector>

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/enum_traits.h"
#include "json/json_utilities.h"

namespace tavrel::user_library {

namespace {

Poco::JSON::Array::Ptr requiredPullArray(const Poco::JSON::Object& arguments, const std::string& name) {
  auto array = arguments.getArray(name);
  if (!array) {
    throw error_handling::TracedError(fmt::format("'GetGamesPieces' JSON did not contain property: '{}'", name));
  }
  return array;
}

}  // namespace

internals::GamesPiecesPullRequest createGamesPiecesPullRequest(const Poco::SharedPtr<Poco::JSON::Object>& arguments) {
  try {
    if (!arguments) throw Poco::NullPointerException("no arguments object");
    const auto keys = requiredPullArray(*arguments, "gameReleaseKeys");
    const auto names = requiredPullArray(*arguments, "pieceIds");
    internals::GamesPiecesPullRequest request;
    for (const auto& key : *keys) request.keys.insert(fundamentals::GameReleaseKey(key.convert<std::string>()));
    for (const auto& name : *names) request.types.insert(name.convert<std::string>());
    return request;
  } catch (const Poco::Exception& error) {
    throw error_handling::TracedError(
        fmt::format("'GetGamesPieces' JSON malformed: {}: {}.", error.name(), error.message()));
  }
}

namespace {

constexpr const char* grkFieldName = "gameReleaseKey";
constexpr const char* grksArrayName = "gameReleaseKeys";
constexpr std::string_view overrideContext = "Game piece override";

// The release an override is held under; appends its "gameReleaseKeys" to the request's list.
fundamentals::GameReleaseKey overrideReleaseKey(const Poco::JSON::Object& override,
                                                internals::GamePiecesPushRequest& request) {
  if (const auto keys = override.getArray(grksArrayName)) {
    for (const auto& key : *keys) request.keys.emplace_back(key.extract<std::string>());
    // An empty array with no earlier list names no release at all.
    if (!request.keys.empty()) return request.keys.front();
  } else if (!override.isNull(grkFieldName)) {
    return fundamentals::GameReleaseKey(override.get(grkFieldName).convert<std::string>());
  }
  throw error_handling::TracedError("Command does not include gameReleaseKey or gameReleaseKeys field");
}

}  // namespace

internals::GamePiecesPushRequest createGamePiecesPushRequest(const Poco::JSON::Object& arguments, bool set) {
  const std::string command = set ? "SetGamePieceOverrides" : "UnsetGamePieceOverrides";
  try {
    internals::GamePiecesPushRequest request;
    json::verifyFieldNotNull<error_handling::TracedError>(command + " command", arguments, "overrides");
    const auto overrides = arguments.getArray("overrides");
    if (!overrides) throw Poco::InvalidAccessException("'overrides' is not an array");
    for (const auto& element : *overrides) {
      const auto override = element.extract<Poco::JSON::Object::Ptr>();
      if (!override) throw Poco::InvalidAccessException("an override is null");
      json::verifyFieldNotNull<error_handling::TracedError>(overrideContext, *override, "pieceId");
      const auto key = overrideReleaseKey(*override, request);
      const auto type = override->get("pieceId").convert<std::string>();
      if (set) {
        json::verifyFieldNotNull<error_handling::TracedError>(overrideContext, *override, "override");
        request.values[key].try_emplace(type, override->get("override").convert<std::string>());
      } else {
        json::verifyFieldNotNull<error_handling::TracedError>(overrideContext, *override, "unsetKeys");
        auto& unsetKeys = request.unset[key][type];
        const auto keys = override->getArray("unsetKeys");
        if (!keys) throw Poco::InvalidAccessException("'unsetKeys' is not an array");
        for (const auto& unsetKey : *keys) unsetKeys.insert(unsetKey.extract<std::string>());
      }
    }
    return request;
  } catch (const Poco::Exception& error) {
    throw error_handling::TracedError(
        fmt::format("'{}' JSON malformed: {}: {}.", command, error.name(), error.message()));
  }
}

}  // namespace tavrel::user_library

template <>
std::string tavrel::fundamentals::string_algorithms::toString<tavrel::user_library::internals::GamesPiecesPullRequest>(
    const tavrel::user_library::internals::GamesPiecesPullRequest& request) {
  std::vector<std::string> keys;
  for (const auto& key : request.keys) keys.push_back(key.str());
  const std::vector<std::string> types(request.types.begin(), request.types.end());
  return fmt::format("{} for these games ({}): '{}' and pieces ({}): '{}'", enum_traits::formatName(request.source),
                     keys.size(), join(keys, "' '"), types.size(), join(types, "' '"));
}
