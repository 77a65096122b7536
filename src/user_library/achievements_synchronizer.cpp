#include "user_library/achievements_synchronizer.h"

#include <map>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "external_platforms/achievement_actions.h"
#include "external_platforms/external_accounts_api.h"
#include "fundamentals/language.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "preferences/client_settings_rules.h"
#include "preferences/preferences.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "scheduling/sub_system_controller.h"
#include "service_library/logger.h"
#include "user_library/achievement_records.h"
#include "user_library/upload_external_achievements_task.h"

namespace tavrel::user_library {

using client_base::Achievement;
using external_platforms::ImportedUnlockedAchievementsAction;
using external_platforms::PluginId;
using external_platforms::PruneAchievementsAction;
using external_platforms::StartPlatformAchievementSyncAction;
using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using fundamentals::SupportedPlatform;
using internals::UploadExternalAchievementsTask;
using scheduling::ETaskSchedulingResult;
using service_library::Logger;

// The unlocks of each release waiting for an upload. Shared with the tasks' handlers, which run
// on the sub-system's thread and may outlive the synchronizer.
class AchievementsSynchronizer::HeldUploads : public std::enable_shared_from_this<HeldUploads> {
public:
  HeldUploads(http::AuthenticatedRequestSender& sender, scheduling::SubSystemController& subSystems,
              internals::LanguageProvider languageProvider)
      : sender_(sender), subSystems_(subSystems), languageProvider_(std::move(languageProvider)) {}

  void add(const ImportedUnlockedAchievementsAction& action) {
    std::lock_guard lock(mutex_);
    auto& held = held_[action.key()];
    held.achievements.insert(held.achievements.end(), action.achievements().begin(), action.achievements().end());
    held.pluginId = action.pluginId();
    held.pluginVersion = action.pluginVersion();
    queueHeld(action.key(), lock);
  }

private:
  struct Held {
    std::vector<Achievement> achievements;
    Optional<PluginId> pluginId;
    Optional<fundamentals::Version> pluginVersion;
  };

  // Under the lock, so that an upload leaving the sub-system cannot slip between a refusal and
  // the holding of the refused unlocks.
  void queueHeld(const GameReleaseKey& key, const std::lock_guard<std::mutex>&) {
    const auto held = held_.find(key);
    if (held == held_.end()) return;
    UploadExternalAchievementsTask::Ptr task(new UploadExternalAchievementsTask(
        sender_, key, held->second.achievements, languageProvider_, held->second.pluginId, held->second.pluginVersion));
    task->setLeftSubSystemHandler([weak = weak_from_this(), key] {
      if (const auto self = weak.lock()) self->uploadLeft(key);
    });
    const auto result = subSystems_.pushUniqueTask(task);
    if (result == ETaskSchedulingResult::ErrorTaskInProgress) {
      Logger::Info(
          "An upload of achievements for game '{}' is queued or running; {} achievement(s) will be uploaded "
          "when it ends.",
          key, held->second.achievements.size());
      return;
    }
    if (result != ETaskSchedulingResult::ScheduledOK) {
      Logger::Warning("Dropped the upload of {} achievement(s) for game '{}': the task was refused.",
                      held->second.achievements.size(), key);
    }
    held_.erase(held);
  }

  void uploadLeft(const GameReleaseKey& key) {
    std::lock_guard lock(mutex_);
    queueHeld(key, lock);
  }

  http::AuthenticatedRequestSender& sender_;
  scheduling::SubSystemController& subSystems_;
  internals::LanguageProvider languageProvider_;
  std::mutex mutex_;
  std::map<GameReleaseKey, Held> held_;
};

AchievementsSynchronizer::AchievementsSynchronizer(scheduling::OperationExecutor& executor,
                                                   http::AuthenticatedRequestSender& sender,
                                                   scheduling::SubSystemController& subSystems,
                                                   internals::LanguageProvider languageProvider)
    : executor_(executor),
      sender_(sender),
      languageProvider_(std::move(languageProvider)),
      uploads_(std::make_shared<HeldUploads>(sender, subSystems, languageProvider_)) {}

AchievementsSynchronizer::~AchievementsSynchronizer() = default;

internals::LanguageProvider AchievementsSynchronizer::defaultLanguageProvider() {
  return preferences::provider::clientLanguage;
}

void AchievementsSynchronizer::handleAction(const communication::Action& action) { action.execute(*this); }

void AchievementsSynchronizer::visit(const ImportedUnlockedAchievementsAction& action) {
  const auto key = action.key();
  if (action.achievements().empty()) {
    Logger::Info("Imported no unlocked achievements for game '{}'. Skipping upload to backend.", key);
    return;
  }
  Logger::Info("Imported {} unlocked achievement(s) for game '{}'. Scheduling upload to backend.",
               action.achievements().size(), key);
  if (key.platform() == fundamentals::known_platform::Zarn || key.platform() == fundamentals::known_platform::Unknown) {
    Logger::Warning("Not uploading achievements for game '{}'. The platform is not external or is unknown.", key);
    return;
  }
  if (sender_.userId() == 0) {
    Logger::Warning("Not uploading achievements for game '{}'. No user is signed in.", key);
    return;
  }
  if (const auto language = languageProvider_(); !fundamentals::language::isSupportedClientLanguage(language)) {
    Logger::Warning("Not uploading achievements for game '{}'. The client language '{:c}' is not supported.", key,
                    language);
    return;
  }
  uploads_->add(action);
}

void AchievementsSynchronizer::visit(const PruneAchievementsAction& action) {
  const auto platform = action.platform();
  const auto userId = action.userId();
  executor_.runProducer<void*>(
      fmt::format("Pruning user {} '{}' achievements from the local database", userId, platform),
      [platform, userId](const fundamentals::AbortSignal&) {
        product_storage::tavrel_db::TavrelDb db("Prune achievements");
        internals::removeAllAchievementsFor(db.session(), userId, platform);
        return scheduling::OperationExecutor::NoProducerReturnValue;
      },
      [platform, userId](void*&&) {
        Logger::Info("Completed pruning '{}' achievements for user {}", platform, userId);
      },
      [platform, userId](const std::exception& error) {
        Logger::Error("Failed to prune '{}' achievements for user {}. {}", platform, userId,
                      error_handling::shortErrorMessage(error));
      });
}

void AchievementsSynchronizer::visit(const StartPlatformAchievementSyncAction& action) {
  const auto platform = action.platform();
  executor_.runProducer<bool>(
      fmt::format("Checking '{}' platform login session for user '{}'", platform, sender_.userId()),
      [this, platform](const fundamentals::AbortSignal& abort) {
        try {
          external_platforms::ExternalAccountsApi(sender_, abort).getExternalAccount(platform);
          return false;
        } catch (const http::UnexpectedHttpStatus& error) {
          return error.status == http::HttpStatusCode::NotFound;
        }
      },
      [this, platform](bool&& accountGone) {
        if (accountGone) publishAction<PruneAchievementsAction>(platform, sender_.userId());
      },
      [this, platform](const std::exception& error) {
        Logger::Error("Failed to fetch external account login session for platform '{}', user {}. {}.", platform,
                      sender_.userId(), error_handling::shortErrorMessage(error));
      });
}

}  // namespace tavrel::user_library
