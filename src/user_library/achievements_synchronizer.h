#pragma once
// Connects the integrations of other platforms with the achievement records and the store's
// backend, on the client's action bus:
// - imported unlocks of a release are uploaded by a task on the short-tasks sub-system;
// - a platform's achievements of a user are deleted from the records on request;
// - at the start of a platform's sync, the backend is asked whether the user still has an
//   account there; only its explicit 404 makes the synchronizer delete them.
//
//   AchievementsSynchronizer synchronizer(executor, sender, subSystems);
//   ...                                   // the bus's owner drains the bus and runs
//   executor.runConsumers();              // the executor's consumers in its loop
//
// One upload per release is queued or running at a time; unlocks imported meanwhile are held and
// sent by an upload queued when that one leaves the sub-system. Unlocks of the store's own or of
// the unknown platform, while no user is signed in or in a language the client does not offer
// are refused with a warning.

#include <memory>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "user_library/achievements_upload_controller.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::scheduling {
class OperationExecutor;
class SubSystemController;
}  // namespace tavrel::scheduling

namespace tavrel::user_library {

class AchievementsSynchronizer : public communication::ActionMonitor,
                                 public communication::ActionPublisher,
                                 public communication::ActionVisitor {
public:
  // All three are borrowed and must outlive the synchronizer and its operations and tasks. The
  // language provider is asked by each upload when it runs.
  AchievementsSynchronizer(scheduling::OperationExecutor& executor, http::AuthenticatedRequestSender& sender,
                           scheduling::SubSystemController& subSystems,
                           internals::LanguageProvider languageProvider = defaultLanguageProvider());
  ~AchievementsSynchronizer() override;

  void handleAction(const communication::Action& action) override;
  void visit(const external_platforms::ImportedUnlockedAchievementsAction& action) override;
  void visit(const external_platforms::PruneAchievementsAction& action) override;
  void visit(const external_platforms::StartPlatformAchievementSyncAction& action) override;

private:
  class HeldUploads;

  // The client language setting.
  static internals::LanguageProvider defaultLanguageProvider();

  scheduling::OperationExecutor& executor_;
  http::AuthenticatedRequestSender& sender_;
  internals::LanguageProvider languageProvider_;
  std::shared_ptr<HeldUploads> uploads_;
};

}  // namespace tavrel::user_library
