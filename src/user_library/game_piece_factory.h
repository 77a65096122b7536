#pragma once
// Makes game pieces by type name: empty ones for pull requests, filled ones for the values the
// pages push. Every piece gets the next data id of its factory.
//
//   GamePieceFactory factory;
//   auto title = factory.createEmpty("title", key);                 // dataId 1, no value
//   auto rating = factory.createFilled("myRating", key, R"({"myRating":4})");
//   factory.createEmpty("nonsense", key);                           // an UnknownGamePiece
//
// A pushed text that is not one JSON object is refused with `GamePieceDeserializationFailure`,
// whatever the type, so that nothing but JSON objects travels on to the pages.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "user_library/game_piece.h"
#include "user_library/game_pieces_collection.h"
#include "user_library/game_pieces_requests.h"

namespace tavrel::user_library::internals {

using GamePieceConstructor = std::function<std::unique_ptr<GamePiece>(const fundamentals::GameReleaseKey&)>;

class GamePieceFactory {
public:
  GamePieceFactory();

  std::unique_ptr<GamePiece> createEmpty(const std::string& type, const fundamentals::GameReleaseKey& key);
  GamePiecesCollection createEmpty(const GamesPiecesPullRequest& request);
  std::unique_ptr<GamePiece> createFilled(const std::string& type, const fundamentals::GameReleaseKey& key,
                                          const std::string& value);
  GamePiecesCollection create(const GamePiecesPushRequest& request);

private:
  const std::unordered_map<std::string, GamePieceConstructor>& constructors_;
  std::atomic<std::uint64_t> dataIdCounter_{0};
};

}  // namespace tavrel::user_library::internals
