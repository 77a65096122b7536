#include "user_library/game_pieces_filler.h"

#include "user_library/game_piece.h"

namespace tavrel::user_library::internals {

GamePiecesFiller::GamePiecesFiller(CacherInput& cacherInput, PullerDependencies dependencies)
    : DataPiecesFiller(cacherInput, std::move(dependencies)) {}

void GamePiecesFiller::onFailedToFillDataPieces(GamePiecesCollection& pieces) { emit failedToFillGamePieces(pieces); }

bool GamePiecesFiller::isDataPieceUnknown(const GamePiece& piece) const {
  return dynamic_cast<const UnknownGamePiece*>(&piece) != nullptr;
}

}  // namespace tavrel::user_library::internals
