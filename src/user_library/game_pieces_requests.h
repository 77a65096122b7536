#pragma once
// What the pages ask of game pieces: pull requests (which pieces of which releases) and push
// requests (values the user sets, as JSON texts).
//
//   GamesPiecesPullRequest pull{{key}, {"title", "price"}, DataPieceQuerySource::FrontendQuery};
//   GamePiecesPushRequest push{{{key, {{"myRating", R"({"myRating":4})"}}}}};

#include <set>
#include <string>
#include <unordered_map>

#include "data_pieces/data_piece.h"
#include "fundamentals/game_release_key.h"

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
