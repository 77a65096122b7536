#pragma once
// What the pages and the game data observer ask of game pieces, as actions for the piece
// scheduler: five ways to fill pieces and one to push the user's overrides.
//
//   publisher.publishAction<FillGamePiecesAction>(GamesPiecesPullRequest{{key}, {"title"}, source});
//   void visit(const FillGamePiecesAction& action) override { fill(action.request()); }

#include <utility>

#include "communication/visited_action.h"
#include "user_library/game_pieces_requests.h"

namespace tavrel::user_library {

template <typename Concrete, typename Request>
class PiecesRequestAction : public communication::VisitedAction<Concrete> {
public:
  explicit PiecesRequestAction(Request request) : request_(std::move(request)) {}
  const Request& request() const { return request_; }

private:
  Request request_;
};

#define TAVREL_GAME_PIECES_ACTION(Name, Request)                            \
  class Name final : public PiecesRequestAction<Name, internals::Request> { \
  public:                                                                   \
    using PiecesRequestAction::PiecesRequestAction;                         \
  };

TAVREL_GAME_PIECES_ACTION(FillGamePiecesAction, GamesPiecesPullRequest)
TAVREL_GAME_PIECES_ACTION(RefreshGamePiecesAction, GamesPiecesPullRequest)
TAVREL_GAME_PIECES_ACTION(UpdateGamePiecesAction, GamesPiecesPullRequest)
TAVREL_GAME_PIECES_ACTION(UpdateExternallyCachedGamePiecesAction, GamesPiecesPullRequest)
TAVREL_GAME_PIECES_ACTION(UpdateNonGamesDbGamePiecesAction, GamesPiecesPullRequest)
TAVREL_GAME_PIECES_ACTION(OverrideGamePiecesAction, GamePiecesPushRequest)

#undef TAVREL_GAME_PIECES_ACTION

}  // namespace tavrel::user_library
