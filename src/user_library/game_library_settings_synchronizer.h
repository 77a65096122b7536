#pragma once
// `GameLibrarySettingsSynchronizer` hands the library settings an integration imported for a
// game (its tags and hidden flag on the other platform) to the library service, when they differ
// from what the client stores for the signed-in user. It reads the stored values and never writes
// them; each imported report is one operation of the creator's executor.
//
//   GameLibrarySettingsSynchronizer synchronizer(sender, executor);   // listens on the bus
//   ...   // the owner runs executor.runConsumers() from its periodic step

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::scheduling {
class OperationExecutor;
}  // namespace tavrel::scheduling

namespace tavrel::user_library {

class GameLibrarySettingsSynchronizer : public communication::ActionMonitor,
                                        public communication::ActionPublisher,
                                        public communication::ActionVisitor {
public:
  // Both must outlive the synchronizer.
  GameLibrarySettingsSynchronizer(http::AuthenticatedRequestSender& sender, scheduling::OperationExecutor& executor);

  void handleAction(const communication::Action& action) override;
  void visit(const external_platforms::ImportedGameLibrarySettingsAction& action) override;

private:
  http::AuthenticatedRequestSender& sender_;
  scheduling::OperationExecutor& executor_;
};

}  // namespace tavrel::user_library
