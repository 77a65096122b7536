#pragma once
// The pages' integration commands (start and stop plug-ins, sign in to another platform step by
// step, import its games or library settings, disconnect it) and the integration subsystem's
// news for the pages (account conflicts, linked accounts, plug-in details).
//
//   PluginPlatformMessageHandler integrations(pageSender);
//   dispatcher.registerPageHandler(integrations);        // also a bus monitor for its whole life

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "frontend_communication/command_handler.h"

namespace tavrel::frontend_communication {

class PluginPlatformMessageHandler : public CommandHandler,
                                     private communication::ActionPublisher,
                                     public communication::ActionMonitor,
                                     private communication::ActionVisitor {
public:
  using CommandHandler::CommandHandler;

  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  void handleAction(const communication::Action& action) override;

  void onStartPlugin(PageArguments arguments);
  void onStopPlugin(PageArguments arguments);
  void onStartPlatformImport(PageArguments arguments);
  void onPlatformLoginAbort(PageArguments arguments);
  // The sign-in values are credentials: never logged.
  void onPlatformLoginCredentials(PageArguments arguments);
  void onDisconnectPlatform(PageArguments arguments);
  void onImportGameLibrarySettings(PageArguments arguments);

private:
  void visit(const external_platforms::ExternalAccountConflictAction& action) override;
  void visit(const external_platforms::ExternalAccountsUpdatedAction& action) override;
  void visit(const external_platforms::SendPluginsDetailsAction& action) override;
};

}  // namespace tavrel::frontend_communication
