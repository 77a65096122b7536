#pragma once
// What the pages ask of game pieces: pull requests (which pieces of which releases) and push
// requests (values the user sets, as JSON texts).
//
//   GamesPiecesPullRequest pull{{key}, {"title", "price"}, DataPieceQuerySource::FrontendQuery};
//   GamePiecesPushRequest push{{{key, {{"myRating", R"({"myRating":4})"}}}}, {}, {}};

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <Poco/SharedPtr.h>

#include "data_pieces/data_piece.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/string_algorithms.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::user_library::internals {

struct GamesPiecesPullRequest {
  std::set<fundamentals::GameReleaseKey> keys;
  std::set<std::string> types;
  data_pieces::DataPieceQuerySource source = data_pieces::DataPieceQuerySource::Unknown;
};

// With a non-empty `keys`, every override is held under its first key and applies to all of them.
struct GamePiecesPushRequest {
  // Release -> piece type name -> value text.
  std::unordered_map<fundamentals::GameReleaseKey, std::unordered_map<std::string, std::string>> values;
  // The releases of the command's "gameReleaseKeys" arrays, in command order.
  std::vector<fundamentals::GameReleaseKey> keys;
  // Release -> piece type name -> the value members to reset.
  std::unordered_map<fundamentals::GameReleaseKey, std::unordered_map<std::string, std::unordered_set<std::string>>>
      unset;
};

}  // namespace tavrel::user_library::internals

namespace tavrel::user_library {

// Reads "gameReleaseKeys" and "pieceIds" of a page command's arguments; the query source is left
// for the caller. Throws `TracedError` for a missing array, a malformed key or element.
internals::GamesPiecesPullRequest createGamesPiecesPullRequest(const Poco::SharedPtr<Poco::JSON::Object>& arguments);

// Reads the "overrides" of "SetGamePieceOverrides" (`set`) or "UnsetGamePieceOverrides"; throws
// `TracedError` for a missing member, a wrong JSON type or an override that names no release.
internals::GamePiecesPushRequest createGamePiecesPushRequest(const Poco::JSON::Object& arguments, bool set);

}  // namespace tavrel::user_library

template <>
std::string tavrel::fundamentals::string_algorithms::toString<tavrel::user_library::internals::GamesPiecesPullRequest>(
    const tavrel::user_library::internals::GamesPiecesPullRequest& request);
