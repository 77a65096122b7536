#include "user_library/achievements_upload_controller.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "backend_apis/achievements_tracking_api.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "http/request_sender.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"
#include "user_library/achievement_records.h"

namespace tavrel::user_library::internals {

using client_base::Achievement;
using service_library::Logger;

namespace {

// The first achievement that `candidate` identifies whose backend id is not taken yet;
// `requireBackendId` leaves out those without one (a record without it cannot be sent).
const Achievement* firstFreeMatch(const std::vector<Achievement>& list, const Achievement& candidate,
                                  const std::set<std::string>& taken, bool requireBackendId) {
  for (const auto& known : list) {
    if (!candidate.hasEqualIdentifier(known)) continue;
    if (requireBackendId && !known.backendId) continue;
    if (taken.count(known.backendId.value_or("")) == 0) return &known;
  }
  return nullptr;
}

}  // namespace

AchievementsUploadController::AchievementsUploadController(
    sql_fundamentals::DatabaseSession& session, http::AuthenticatedRequestSender& sender,
    const fundamentals::AbortSignal& abortSignal, fundamentals::GameReleaseKey key,
    fundamentals::constraints::NonNullValue<LanguageProvider> languageProvider)
    : session_(session),
      sender_(sender),
      api_(std::make_unique<backend_apis::AchievementsTrackingApi>(abortSignal, sender)),
      key_(std::move(key)),
      languageProvider_(std::move(languageProvider).release()) {}

AchievementsUploadController::~AchievementsUploadController() = default;

void AchievementsUploadController::upload(const Achievements& achievements) {
  auto left = achievements;
  pruneNotUploadableAchievements(left);
  Logger::Info("Pruned achievements for '{}' to upload. There are {} achievement(s) left.", key_, left.size());
  for (auto begin = left.begin(); begin != left.end();) {
    const auto count =
        std::min<std::size_t>(uploadBatchSize, static_cast<std::size_t>(std::distance(begin, left.end())));
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    api_->storeAchievements(key_, Achievements(begin, end));
    begin = end;
  }
}

void AchievementsUploadController::pruneNotUploadableAchievements(Achievements& achievements) {
  const auto userId = sender_.userId();
  const auto language = languageProvider_();
  const auto cached = allAchievementsFor(session_, key_, userId, language);
  fundamentals::Optional<Achievements> backendList;
  std::set<std::string> taken;

  Achievements kept;
  for (auto& candidate : achievements) {
    const Achievement* match = firstFreeMatch(cached, candidate, taken, true);
    if (!match) {
      if (!backendList) {
        backendList = api_->allAchievements(key_, languageProvider_());
        cacheAchievements(*backendList);
      }
      match = firstFreeMatch(*backendList, candidate, taken, false);
    }
    if (!match) continue;
    candidate.backendId = match->backendId;
    taken.insert(match->backendId.value_or(""));
    if (backend_apis::shouldSendAchievement(key_, *match, candidate)) kept.push_back(std::move(candidate));
  }
  achievements = std::move(kept);
}

void AchievementsUploadController::cacheAchievements(const Achievements& achievements) {
  const auto userId = sender_.userId();
  const auto unlocks = storedUnlocksFor(session_, key_, userId);
  for (auto achievement : achievements) {
    if (achievement.apiKey) {
      if (const auto stored = unlocks.find(*achievement.apiKey); stored != unlocks.end()) {
        achievement.isUnlocked = true;
        achievement.dateUnlocked = stored->second;
      }
    }
    session_ << AchievementSerialization(key_, userId, std::move(achievement));
  }
}

}  // namespace tavrel::user_library::internals
