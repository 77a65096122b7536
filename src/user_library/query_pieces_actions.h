#pragma once
// The pages' query-piece requests as actions for the query-piece scheduler, and its answers.
//
//   publisher.publishAction<FetchQueryPiecesAction>(QueryPiecesPullRequest{7, "news", {{"limit", 3}}, source});
//   publisher.publishAction<SendQueryPiecesAction>(std::move(finishedPiece));   // never cloned

#include <memory>
#include <utility>

#include <Poco/SharedPtr.h>

#include "communication/visited_action.h"
#include "user_library/game_pieces_actions.h"
#include "user_library/query_piece.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::user_library {

class GetCachedQueryPiecesAction final
    : public PiecesRequestAction<GetCachedQueryPiecesAction, internals::QueryPiecesPullRequest> {
public:
  using PiecesRequestAction::PiecesRequestAction;
};

class FetchQueryPiecesAction final
    : public PiecesRequestAction<FetchQueryPiecesAction, internals::QueryPiecesPullRequest> {
public:
  using PiecesRequestAction::PiecesRequestAction;
};

class SendQueryPiecesAction final : public communication::Action {
public:
  // Throws `TracedError` for a null piece.
  explicit SendQueryPiecesAction(std::unique_ptr<internals::QueryPiece> piece);
  const internals::QueryPiece& piece() const { return *piece_; }

  void execute(communication::ActionVisitor& visitor) const override;
  // Always throws `TracedError`: the piece is not copied.
  std::unique_ptr<communication::Action> clone() const override;

private:
  std::unique_ptr<internals::QueryPiece> piece_;
};

// Reads "requestId", "query" and "queryParams" of "GetCached" or "Fetch"; the query source is
// left for the caller. Throws `TracedError`.
internals::QueryPiecesPullRequest createQueryPiecesPullRequest(const Poco::SharedPtr<Poco::JSON::Object>& arguments);

}  // namespace tavrel::user_library
