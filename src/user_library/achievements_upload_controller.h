#pragma once
// Sends the unlocks that an integration of another platform reported for one release to the
// store's gameplay service: an unlock goes out only when the backend knows the achievement and
// the local records do not show it unlocked yet, with the backend's id, in batches of at most
// 1500. Runs on the caller's thread inside the caller's product-database transaction.
//
//   TavrelDb db("Uploading achievements");
//   AchievementsUploadController controller(db.session(), sender, abortSignal, key,
//                                           preferences::provider::clientLanguage);
//   controller.upload(reported);   // throws what the database or the backend throws
//
// The backend's list of the release is fetched at most once per run, and only when a reported
// achievement has no usable match in the local records; it is then cached in those records.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "client_base/achievement.h"
#include "fundamentals/constrained_value.h"
#include "fundamentals/game_release_key.h"

namespace tavrel::fundamentals {
class AbortSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::language {
class Language;
}  // namespace tavrel::fundamentals::language

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::backend_apis {
class AchievementsTrackingApi;
}  // namespace tavrel::backend_apis

namespace tavrel::user_library::internals {

using LanguageProvider = std::function<fundamentals::language::Language()>;

class AchievementsUploadController {
public:
  using Achievements = std::vector<client_base::Achievement>;

  static constexpr std::size_t uploadBatchSize = 1500;

  // Everything but the key and the provider is borrowed and must outlive the controller.
  AchievementsUploadController(sql_fundamentals::DatabaseSession& session, http::AuthenticatedRequestSender& sender,
                               const fundamentals::AbortSignal& abortSignal, fundamentals::GameReleaseKey key,
                               fundamentals::constraints::NonNullValue<LanguageProvider> languageProvider);
  ~AchievementsUploadController();

  // The caller's list stays as it is.
  void upload(const Achievements& achievements);

private:
  // Keeps, in order, what is to be sent, each with the backend id it is sent under.
  void pruneNotUploadableAchievements(Achievements& achievements);
  // The backend lists every achievement as locked; an unlock the records already hold stays.
  void cacheAchievements(const Achievements& achievements);

  sql_fundamentals::DatabaseSession& session_;
  http::AuthenticatedRequestSender& sender_;
  std::unique_ptr<backend_apis::AchievementsTrackingApi> api_;
  fundamentals::GameReleaseKey key_;
  LanguageProvider languageProvider_;
};

}  // namespace tavrel::user_library::internals
