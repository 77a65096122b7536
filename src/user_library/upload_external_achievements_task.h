#pragma once
// One upload of the unlocks that an integration of another platform imported for one release,
// run once on the short-tasks sub-system. The task opens its own product-database transaction
// and lets an `AchievementsUploadController` prune and send the unlocks; it tells the outcome by
// exactly one of its four signals. A failure is logged and sent as two problem reports; it never
// leaves the task.
//
//   UploadExternalAchievementsTask::Ptr task(new UploadExternalAchievementsTask(
//       sender, key, unlocks, preferences::provider::clientLanguage, pluginId, pluginVersion));
//   controller.pushUniqueTask(task);   // one upload per release queued or running
//
// Construction refuses a release of the store itself ("zarn") or of the unknown platform.

#include <functional>
#include <string>
#include <vector>

#include <QObject>

#include "client_base/achievement.h"
#include "external_platforms/plugin_actions.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constrained_value.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "fundamentals/version.h"
#include "problem_reports/external_integrations_failed_type.h"
#include "scheduling/client_task.h"
#include "user_library/achievements_upload_controller.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::user_library::internals {

// The typed problem report of a failed upload, subtype "achievements-upload-failure".
class ExternalAchievementsUploadFailure : public problem_reports::ExternalIntegrationsFailedType {
public:
  ExternalAchievementsUploadFailure(const fundamentals::SupportedPlatform& platform,
                                    const fundamentals::Optional<external_platforms_fundamentals::PluginId>& pluginId,
                                    const fundamentals::Optional<fundamentals::Version>& pluginVersion,
                                    const fundamentals::GameReleaseKey& key);
};

class UploadExternalAchievementsTask : public QObject, public scheduling::ClientTask {
  Q_OBJECT

public:
  using Ptr = Poco::AutoPtr<UploadExternalAchievementsTask>;

  // The sender is borrowed and must outlive the task. Throws `TracedError` for a release of the
  // platforms "zarn" and "unknown".
  UploadExternalAchievementsTask(http::AuthenticatedRequestSender& sender, fundamentals::GameReleaseKey key,
                                 std::vector<client_base::Achievement> achievements,
                                 fundamentals::constraints::NonNullValue<LanguageProvider> languageProvider,
                                 fundamentals::Optional<external_platforms_fundamentals::PluginId> pluginId,
                                 fundamentals::Optional<fundamentals::Version> pluginVersion);
  ~UploadExternalAchievementsTask() override;

  const std::string& idString() const override;
  scheduling::ReactionToAnonymousMode reactionToAnonymousMode() const override;
  scheduling::SubSystemId subSystemId() const override;
  bool isPeriodicallyScheduled() const override;
  void doWorkImpl() override;
  void onAuthLost() override;
  void abort(fundamentals::AbortReason reason) override;
  // The name and the release key: two uploads of one release are one task to the sub-system.
  scheduling::ScheduledTaskId scheduledTaskId() const override;

  const fundamentals::GameReleaseKey& key() const { return key_; }
  // Called on the sub-system's thread once the sub-system has let go of the task's id, so that an
  // upload of the same release can be queued from it.
  void setLeftSubSystemHandler(std::function<void()> handler);

signals:
  void uploadSuccess(const fundamentals::GameReleaseKey& key);
  void uploadSkipped(const fundamentals::GameReleaseKey& key);
  void uploadFailure(const fundamentals::GameReleaseKey& key);
  void uploadAbort(const fundamentals::GameReleaseKey& key);

private:
  void reportFailure(const std::string& message) const;
  void onTaskFinished(const void* sender, const Poco::EventArgs& arguments);

  http::AuthenticatedRequestSender& sender_;
  fundamentals::AbortSignal abort_;
  fundamentals::GameReleaseKey key_;
  std::vector<client_base::Achievement> achievements_;
  LanguageProvider languageProvider_;
  fundamentals::Optional<external_platforms_fundamentals::PluginId> pluginId_;
  fundamentals::Optional<fundamentals::Version> pluginVersion_;
  std::function<void()> leftSubSystemHandler_;
};

}  // namespace tavrel::user_library::internals
