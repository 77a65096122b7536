#include "frontend_communication/query_pieces_command_handler.h"

#include <Poco/JSON/Object.h>

#include "user_library/query_pieces_actions.h"

namespace tavrel::user_library {

using frontend_communication::BrowserMessageFilter;
using frontend_communication::PageArguments;

QueryPiecesCommandHandler::QueryPiecesCommandHandler(frontend_communication::MessageSender& sender)
    : CommandHandler(sender) {}

void QueryPiecesCommandHandler::registerMessageFromBrowserCallbacks(frontend_communication::CallbackMap& callbacks) {
  callbacks[BrowserMessageFilter::ForCommand("GetCached")] = [this](PageArguments arguments) {
    onGetCached(arguments);
  };
  callbacks[BrowserMessageFilter::ForCommand("Fetch")] = [this](PageArguments arguments) { onFetch(arguments); };
}

void QueryPiecesCommandHandler::onGetCached(const PageArguments& arguments) {
  auto request = createQueryPiecesPullRequest(arguments);
  request.source = data_pieces::DataPieceQuerySource::FrontendQuery;
  publishAction<GetCachedQueryPiecesAction>(std::move(request));
}

void QueryPiecesCommandHandler::onFetch(const PageArguments& arguments) {
  auto request = createQueryPiecesPullRequest(arguments);
  request.source = data_pieces::DataPieceQuerySource::FrontendRefresh;
  publishAction<FetchQueryPiecesAction>(std::move(request));
}

}  // namespace tavrel::user_library
