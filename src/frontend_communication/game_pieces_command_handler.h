#pragma once
// The pages' game-piece commands: "GetGamesPieces" and "RefreshGamesPieces" become fill and
// refresh actions, "SetGamePieceOverrides" and "UnsetGamePieceOverrides" an override action.
//
//   GamePiecesCommandHandler handler(pageSender);
//   handler.registerMessageFromBrowserCallbacks(callbacks);
//
// A malformed command throws to the dispatcher and publishes nothing.

#include "communication/action_publisher.h"
#include "frontend_communication/command_handler.h"

namespace tavrel::user_library {

class GamePiecesCommandHandler : public frontend_communication::CommandHandler, private communication::ActionPublisher {
public:
  explicit GamePiecesCommandHandler(frontend_communication::MessageSender& sender);

  void registerMessageFromBrowserCallbacks(frontend_communication::CallbackMap& callbacks) override;

private:
  void onGetGamesPieces(const frontend_communication::PageArguments& arguments);
  void onRefreshGamesPieces(const frontend_communication::PageArguments& arguments);
  void onSetGamePieceOverrides(const frontend_communication::PageArguments& arguments);
  void onUnsetGamePieceOverrides(const frontend_communication::PageArguments& arguments);
};

}  // namespace tavrel::user_library
