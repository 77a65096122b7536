#pragma once
// What the pages ask of game pieces: pull requests (which pieces of which releases) and push
// requests (values the user sets, as JSON texts).
//
//   GamesPiecesPullRequest pull{{key}, {"title", "price"}, DataPieceQuerySource::FrontendQuery};
//   GamePiecesPushRequest push{{{key, {{"myRating", R"({"myRating":4})"}}}}};

#include <set>
#include <string>
#include <unordered_map>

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

struct GamePiecesPushRequest {
  // Release -> piece type name -> value text.
  std::unordered_map<fundamentals::GameReleaseKey, std::unordered_map<std::string, std::string>> values;
};

}  // namespace tavrel::user_library::internals

namespace tavrel::user_library {

// Reads "gameReleaseKeys" and "pieceIds" of a page command's arguments; the query source is left
// for the caller. Throws `TracedError` for a missing array, a malformed key or element.
internals::GamesPiecesPullRequest createGamesPiecesPullRequest(const Poco::SharedPtr<Poco::JSON::Object>& arguments);

}  // namespace tavrel::user_library

template <>
std::string tavrel::fundamentals::string_algorithms::toString<tavrel::user_library::internals::GamesPiecesPullRequest>(
    const tavrel::user_library::internals::GamesPiecesPullRequest& request);
