#include "user_library/game_pieces_requests.h"

#include <vector>

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/enum_traits.h"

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
