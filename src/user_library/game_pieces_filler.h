#pragma once
// Routes game pieces over the pullers of one dependency tree: each piece goes to the first
// puller of a list that supports its type, what a puller fills goes to the cacher thread, and
// what it cannot fill goes on to the pullers that follow it. Pieces that no puller of a list
// supports are reported through `failedToFillGamePieces` (directly, on the reporting thread).
//
//   GamePiecesFiller filler(cacherThread, std::move(dependencies));
//   QObject::connect(&filler, &GamePiecesFiller::failedToFillGamePieces, ..., Qt::DirectConnection);
//   filler.fill(pieces, filler.dependencies().root);

#include <QObject>

#include "data_pieces/data_pieces_request_scheduler.h"
#include "user_library/game_pieces_pulling.h"

namespace tavrel::user_library::internals {

class GamePiecesFiller : public QObject, public data_pieces::DataPiecesFiller<GamePiecesPullerRequest> {
  Q_OBJECT

public:
  GamePiecesFiller(CacherInput& cacherInput, PullerDependencies dependencies);

  void onFailedToFillDataPieces(GamePiecesCollection& pieces) override;
  bool isDataPieceUnknown(const GamePiece& piece) const override;

signals:
  void failedToFillGamePieces(tavrel::user_library::internals::GamePiecesCollection& pieces);
};

}  // namespace tavrel::user_library::internals
