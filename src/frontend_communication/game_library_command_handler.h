#pragma once
// The library page's commands: title searches and lookups by game id of the games database go to
// the games request scheduler through the monitor registry; adding and removing hand-entered
// games, linking, selecting and removing executables and editing tags become bus actions. The
// handler never answers the page itself: whoever handles the request or action does.
//
//   GameLibraryCommandHandler handler(pageSender);
//   handler.registerMessageFromBrowserCallbacks(callbacks);
//
// A malformed command is logged and dropped; the page gets no answer.

#include "communication/action_publisher.h"
#include "frontend_communication/command_handler.h"
#include "user_library/games_request_monitor.h"

namespace tavrel::user_library {

class GameLibraryCommandHandler : communication::ActionPublisher,
                                  public frontend_communication::CommandHandler,
                                  internals::GamesRequestPublisher {
public:
  explicit GameLibraryCommandHandler(frontend_communication::MessageSender& sender);

  void registerMessageFromBrowserCallbacks(frontend_communication::CallbackMap& callbacks) override;

private:
  void onAddToLibrary(const frontend_communication::PageArguments& arguments);
  void onGetGamesData(const frontend_communication::PageArguments& arguments);
  void onGetGamesDataById(const frontend_communication::PageArguments& arguments);
  void onLinkExecutable(const frontend_communication::PageArguments& arguments);
  void onRemoveFromLibrary(const frontend_communication::PageArguments& arguments);
  void onSelectExecutable(const frontend_communication::PageArguments& arguments);
  void onRemoveExecutables(const frontend_communication::PageArguments& arguments);
  void onEditTags(const frontend_communication::PageArguments& arguments);
};

}  // namespace tavrel::user_library
