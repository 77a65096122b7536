#pragma once
// The collection in which game pieces travel, with views of the pieces of one platform.
//
//   GamePiecesCollection pieces = factory.createEmpty(request);
//   for (auto& [platform, ofPlatform] : pieces.allPlatformProcessors()) {
//     auto forPlatform = ofPlatform.extract();        // leaves `pieces` without them
//     pullerFor(platform).fill(forPlatform);
//   }
//   std::stringstream ids;
//   stringifyCollection(pieces, ids);                 // "GamePieceId: {...}, GamePieceId: {...}"

#include <sstream>
#include <string>
#include <unordered_map>

#include "data_pieces/data_pieces_collection.h"
#include "fundamentals/supported_platform.h"
#include "user_library/game_piece.h"

namespace tavrel::user_library::internals {

class GamePiecesCollection : public data_pieces::DataPiecesCollection<GamePiecesCollection, GamePiece> {
public:
  // The pieces of one platform of a collection; valid while the collection lives unmoved.
  class GamePiecesOfPlatformProcessor : public data_pieces::DataPiecesProcessor<GamePiece> {
  public:
    GamePiecesOfPlatformProcessor(GamePiecesCollection& collection, fundamentals::SupportedPlatform platform);

    void foreachPiece(const fundamentals::AbortSignal& abort, const Visitor& visit) override;
    void foreachPiece(const fundamentals::AbortSignal& abort, const ConstVisitor& visit) const override;
    bool anyPiece(const Predicate& predicate) const override;
    // Both take the pieces out of the referenced collection.
    GamePiecesCollection extract(const Predicate& predicate) const;
    GamePiecesCollection extract() const;

  private:
    GamePiecesCollection& collection_;
    fundamentals::SupportedPlatform platform_;
  };

  std::unordered_map<fundamentals::SupportedPlatform, GamePiecesOfPlatformProcessor> allPlatformProcessors();
};

// The full ids of all pieces, separated by ", ".
void stringifyCollection(const GamePiecesCollection& pieces, std::stringstream& stream);
// One "gamePieceProcessingTime" sample per piece, with the outcome "discard".
void logDiscardedPiecesAnalytics(const GamePiecesCollection& pieces);
// The "gamePieceProcessingTime" sample of one piece: its age and tags, with `outcome`.
void recordPieceProcessingTime(const GamePiece& piece, const std::string& outcome);

}  // namespace tavrel::user_library::internals
