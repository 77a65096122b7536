#include "user_library/query_pieces_actions.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"

namespace tavrel::user_library {

SendQueryPiecesAction::SendQueryPiecesAction(std::unique_ptr<internals::QueryPiece> piece) : piece_(std::move(piece)) {
  if (!piece_) throw error_handling::TracedError("Cannot send a null query piece");
}

void SendQueryPiecesAction::execute(communication::ActionVisitor& visitor) const { visitor.visit(*this); }

std::unique_ptr<communication::Action> SendQueryPiecesAction::clone() const {
  throw error_handling::TracedError("Can't clone SendQueryPiecesAction");
}

internals::QueryPiecesPullRequest createQueryPiecesPullRequest(const Poco::SharedPtr<Poco::JSON::Object>& arguments) {
  try {
    if (!arguments) throw Poco::NullPointerException("no arguments object");
    internals::QueryPiecesPullRequest request;
    request.requestId = arguments->get("requestId").convert<std::uint32_t>();
    request.type = arguments->get("query").convert<std::string>();
    const auto parameters = arguments->getObject("queryParams");
    if (!parameters) {
      throw error_handling::TracedError("'GetCached'/'Fetch' JSON did not contain property: 'queryParams'");
    }
    for (const auto& [name, value] : *parameters) request.parameters[name] = value;
    return request;
  } catch (const Poco::Exception& error) {
    throw error_handling::TracedError(
        fmt::format("'GetCached'/'Fetch' JSON malformed: {}: {}.", error.name(), error.message()));
  }
}

}  // namespace tavrel::user_library
