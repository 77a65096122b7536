#include "frontend_communication/game_pieces_command_handler.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include "service_library/logger.h"
#include "user_library/game_pieces_actions.h"

namespace tavrel::user_library {

using frontend_communication::BrowserMessageFilter;
using frontend_communication::PageArguments;

GamePiecesCommandHandler::GamePiecesCommandHandler(frontend_communication::MessageSender& sender)
    : CommandHandler(sender) {}

void GamePiecesCommandHandler::registerMessageFromBrowserCallbacks(frontend_communication::CallbackMap& callbacks) {
  callbacks[BrowserMessageFilter::ForCommand("GetGamesPieces")] = [this](PageArguments arguments) {
    onGetGamesPieces(arguments);
  };
  callbacks[BrowserMessageFilter::ForCommand("RefreshGamesPieces")] = [this](PageArguments arguments) {
    onRefreshGamesPieces(arguments);
  };
  callbacks[BrowserMessageFilter::ForCommand("SetGamePieceOverrides")] = [this](PageArguments arguments) {
    onSetGamePieceOverrides(arguments);
  };
  callbacks[BrowserMessageFilter::ForCommand("UnsetGamePieceOverrides")] = [this](PageArguments arguments) {
    onUnsetGamePieceOverrides(arguments);
  };
}

void GamePiecesCommandHandler::onGetGamesPieces(const PageArguments& arguments) {
  auto request = createGamesPiecesPullRequest(arguments);
  request.source = data_pieces::DataPieceQuerySource::FrontendQuery;
  publishAction<FillGamePiecesAction>(std::move(request));
}

void GamePiecesCommandHandler::onRefreshGamesPieces(const PageArguments& arguments) {
  auto request = createGamesPiecesPullRequest(arguments);
  request.source = data_pieces::DataPieceQuerySource::FrontendRefresh;
  publishAction<RefreshGamePiecesAction>(std::move(request));
}

void GamePiecesCommandHandler::onSetGamePieceOverrides(const PageArguments& arguments) {
  if (!arguments) throw Poco::NullPointerException();
  auto request = createGamePiecesPushRequest(*arguments, true);
  if (request.values.empty()) {
    service_library::Logger::Warning("Received SetGamePieceOverrides with no overrides.");
    return;
  }
  publishAction<OverrideGamePiecesAction>(std::move(request));
}

void GamePiecesCommandHandler::onUnsetGamePieceOverrides(const PageArguments& arguments) {
  if (!arguments) throw Poco::NullPointerException();
  auto request = createGamePiecesPushRequest(*arguments, false);
  if (request.unset.empty()) {
    service_library::Logger::Warning("Received UnsetGamePieceOverrides with no overrides.");
    return;
  }
  publishAction<OverrideGamePiecesAction>(std::move(request));
}

}  // namespace tavrel::user_library
