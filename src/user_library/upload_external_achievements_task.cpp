#include "user_library/upload_external_achievements_task.h"

#include <exception>

#include <Poco/Delegate.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/language.h"
#include "http/request_sender.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"

namespace tavrel::user_library::internals {

using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using service_library::Logger;

ExternalAchievementsUploadFailure::ExternalAchievementsUploadFailure(
    const fundamentals::SupportedPlatform& platform,
    const Optional<external_platforms_fundamentals::PluginId>& pluginId,
    const Optional<fundamentals::Version>& pluginVersion, const GameReleaseKey& key)
    : ExternalIntegrationsFailedType(
          "achievements-upload-failure", platform.str(), fundamentals::nullopt,
          pluginId ? Text(external_platforms_fundamentals::textForm(*pluginId)) : fundamentals::nullopt,
          pluginVersion ? Text(fmt::format("{}", *pluginVersion)) : fundamentals::nullopt, fundamentals::nullopt,
          fundamentals::nullopt, key.str()) {}

UploadExternalAchievementsTask::UploadExternalAchievementsTask(
    http::AuthenticatedRequestSender& sender, GameReleaseKey key, std::vector<client_base::Achievement> achievements,
    fundamentals::constraints::NonNullValue<LanguageProvider> languageProvider,
    Optional<external_platforms_fundamentals::PluginId> pluginId, Optional<fundamentals::Version> pluginVersion)
    : sender_(sender),
      key_(std::move(key)),
      achievements_(std::move(achievements)),
      languageProvider_(std::move(languageProvider).release()),
      pluginId_(std::move(pluginId)),
      pluginVersion_(std::move(pluginVersion)) {
  if (key_.platform() == fundamentals::known_platform::Zarn || key_.platform() == fundamentals::known_platform::Unknown)
    throw error_handling::TracedError(fmt::format(
        "Cannot use UploadExternalAchievementsTask for game '{}'. The platform is not external or is unknown.", key_));
  taskFinished += Poco::delegate(this, &UploadExternalAchievementsTask::onTaskFinished);
}

UploadExternalAchievementsTask::~UploadExternalAchievementsTask() {
  taskFinished -= Poco::delegate(this, &UploadExternalAchievementsTask::onTaskFinished);
}

const std::string& UploadExternalAchievementsTask::idString() const {
  static const std::string name = "UploadExternalAchievementsTask";
  return name;
}

scheduling::ReactionToAnonymousMode UploadExternalAchievementsTask::reactionToAnonymousMode() const {
  return scheduling::ReactionToAnonymousMode::Abort;
}

scheduling::SubSystemId UploadExternalAchievementsTask::subSystemId() const {
  return scheduling::SubSystemId::shortTasks;
}

bool UploadExternalAchievementsTask::isPeriodicallyScheduled() const { return false; }

void UploadExternalAchievementsTask::doWorkImpl() {
  Logger::Info("Starting task to upload {} achievement(s) for game '{}' for user '{}'.", achievements_.size(), key_,
               sender_.userId());
  Optional<std::string> failure;
  try {
    product_storage::tavrel_db::TavrelDb db(fmt::format("UploadExternalAchievementsTask::doWorkImpl for grk {}", key_));
    // Caught inside the transaction's scope: the records cached before a failure are committed.
    try {
      AchievementsUploadController(db.session(), sender_, abort_, key_, languageProvider_).upload(achievements_);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }

  if (failure) {
    reportFailure(*failure);
    emit uploadFailure(key_);
  } else if (abort_) {
    emit uploadAbort(key_);
  } else if (achievements_.empty()) {
    emit uploadSkipped(key_);
  } else {
    emit uploadSuccess(key_);
  }
}

void UploadExternalAchievementsTask::reportFailure(const std::string& message) const {
  Logger::Error("Upload external achievements task failed: {}", message);
  problem_reporter::legacy::ProblemReporter::Instance().externalAchievementsUploadFailure(key_.str());
  problem_reports::ProblemReportSender::instance().send<ExternalAchievementsUploadFailure>(key_.platform(), pluginId_,
                                                                                           pluginVersion_, key_);
}

void UploadExternalAchievementsTask::onAuthLost() { abort(fundamentals::AbortReason::AuthLost); }

void UploadExternalAchievementsTask::abort(fundamentals::AbortReason reason) { abort_.signal(reason); }

scheduling::ScheduledTaskId UploadExternalAchievementsTask::scheduledTaskId() const {
  return scheduling::ScheduledTaskId(idString(), key_);
}

void UploadExternalAchievementsTask::setLeftSubSystemHandler(std::function<void()> handler) {
  leftSubSystemHandler_ = std::move(handler);
}

void UploadExternalAchievementsTask::onTaskFinished(const void*, const Poco::EventArgs&) {
  if (leftSubSystemHandler_) leftSubSystemHandler_();
}

}  // namespace tavrel::user_library::internals
