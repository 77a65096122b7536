#include "user_library/games_request_scheduler.h"

#include <fmt/format.h>

#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "service_library/logger.h"
#include "user_library/games_db_api.h"
#include "user_library/user_library_actions.h"

namespace tavrel::user_library {

namespace internals {

void GamesRequestPublisher::publishSearchGameDataRequest(const std::string& title) {
  communication::ClientMonitorRegistry::Instance().push([title](communication::AbstractMonitor* monitor) {
    if (auto* games = dynamic_cast<GamesRequestMonitor*>(monitor)) games->handleSearchGameData(title);
  });
}

void GamesRequestPublisher::publishGetGamesDataById(const std::vector<games_db_data::GameId>& ids) {
  communication::ClientMonitorRegistry::Instance().push([ids](communication::AbstractMonitor* monitor) {
    if (auto* games = dynamic_cast<GamesRequestMonitor*>(monitor)) games->handleGetGamesDataById(ids);
  });
}

}  // namespace internals

GamesRequestScheduler::GamesRequestScheduler(http::AuthenticatedRequestSender& sender)
    : executor_("GameIdRequestScheduler executor", 2), sender_(sender) {}

GamesRequestScheduler::~GamesRequestScheduler() { executor_.shutdown(); }

void GamesRequestScheduler::processData() { executor_.runConsumers(); }

void GamesRequestScheduler::handleAction(const communication::Action& action) { action.execute(*this); }

void GamesRequestScheduler::handleSearchGameData(const std::string& title) {
  using Games = std::vector<games_db::GamesDbGame>;
  executor_.runProducer<Games>(
      fmt::format("Searching for titleQuery '{}' in GamesDb", title),
      [this, title](const fundamentals::AbortSignal& abortSignal) {
        service_library::Logger::Info("Querying gamesDb for title '{}'", title);
        auto games =
            GamesDbApi(sender_).fetchGamesDataByQuery(abortSignal, fundamentals::PauseSignal::nonPauseable_, title,
                                                      fundamentals::language::Language::NeutralLanguage);
        service_library::Logger::Info("GamesDB response for title '{}' received.", title);
        return games;
      },
      [this, title](Games&& games) {
        service_library::Logger::Info("Publishing action of sending game query result for title '{}'", title);
        publishAction<SendGamesDataForQueryAction>(title, std::move(games));
      },
      [title](const std::exception& error) {
        service_library::Logger::Error("There was an exception while querying for '{}' from Games DB, error: {}.",
                                       title, error.what());
      });
}

void GamesRequestScheduler::handleGetGamesDataById(const std::vector<games_db_data::GameId>& ids) {
  using Games = GamesDbApi::GamesById;
  executor_.runProducer<Games>(
      fmt::format("Getting data for {} gameIds from GamesDb", ids.size()),
      [this, ids](const fundamentals::AbortSignal& abortSignal) {
        return GamesDbApi(sender_).fetchGamesDataByIds(abortSignal, fundamentals::PauseSignal::nonPauseable_, ids,
                                                       fundamentals::language::Language::NeutralLanguage);
      },
      [this](Games&& games) { publishAction<SendGamesDataByIdAction>(std::move(games)); },
      [count = ids.size()](const std::exception& error) {
        service_library::Logger::Error("There was an exception while getting details for {} games, error: {}.", count,
                                       error.what());
      });
}

}  // namespace tavrel::user_library
