#pragma once
// The game commands of the client pages: each command about one release becomes one action on
// the bus. Store releases ("zarn") get the store's own actions; other platforms get their
// integration's action where one exists, else the command is refused with a log line.
//
//   GameMessageHandler games(pageSender, [&] { return session.userId(); });
//   dispatcher.registerPageHandler(games);
//   games.registerCommandHandlerForZarnProducts("InstallGame", [&](PageArguments arguments) { ... });

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "frontend_communication/command_handler.h"

namespace tavrel::frontend_communication {

class GameMessageHandler : public CommandHandler,
                           private communication::ActionPublisher,
                           public communication::ActionMonitor,
                           private communication::ActionVisitor {
public:
  using UserIdFunction = std::function<std::uint64_t()>;

  GameMessageHandler(MessageSender& sender, UserIdFunction userId);

  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  // The callbacks behind "InstallGame" and "EulaResponse"; a second one under a name replaces the first.
  void registerCommandHandlerForZarnProducts(const std::string& command, PageCallback callback);
  void callRegisteredHandler(const std::string& command, PageArguments arguments);
  void handleAction(const communication::Action& action) override;

  void onAbortCurrentTask(PageArguments arguments);
  void onApplyGameSettings(PageArguments arguments);
  void onCloudSyncAbort(PageArguments arguments);
  void onDownloadGoodies(PageArguments arguments);
  void onLaunchPlayTask(PageArguments arguments);
  void onImportFolder(PageArguments arguments);
  void onInstallGame(PageArguments arguments);
  void onEulaResponse(PageArguments arguments);
  void onPreviewBuild(PageArguments arguments);
  void onPreviewBuildsList(PageArguments arguments);
  void onRetryFailedTask(PageArguments arguments);
  void onRetryCloudSync(PageArguments arguments);
  void onShowFolder(PageArguments arguments);
  void onStartInstallationFlow(PageArguments arguments);
  void onUninstallGame(PageArguments arguments);
  void onVerify(PageArguments arguments);
  void onCheckForUpdates(PageArguments arguments);
  void onStartGameUpdate(PageArguments arguments);
  void onDownloadCloudSaves(PageArguments arguments);
  void onGameFocused(PageArguments arguments);

private:
  template <typename ZarnAction>
  void publishForZarnReleaseOnly(const PageArguments& arguments, std::string_view command);

  UserIdFunction userId_;
  std::map<std::string, PageCallback> registeredCallbacks_;
};

}  // namespace tavrel::frontend_communication
