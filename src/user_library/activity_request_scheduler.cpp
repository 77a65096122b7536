#include "user_library/activity_request_scheduler.h"

#include <fmt/format.h>

#include "authentication/online_state_monitor.h"
#include "backend_apis/friends_activity_api.h"
#include "communication/account_actions.h"
#include "communication/send_command_error_message_action.h"
#include "error_handling/traced_error.h"
#include "http/request_sender.h"
#include "preferences/configuration_provider.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_stream.h"
#include "user_library/activity_feed_api.h"
#include "user_library/user_library_actions.h"
#include "website_data/friends_recent_play_sessions.h"

namespace tavrel::user_library {

namespace {

using product_storage::tavrel_db::TavrelDb;
using service_library::Logger;
using website_data::FriendsRecentPlaySessions;

ActivityFeedResponse failedFeed(const fundamentals::GameReleaseKey& key) {
  ActivityFeedResponse response;
  response.key = key;
  response.reason = ActivityFeedResponse::Reason::Unknown;
  return response;
}

}  // namespace

ActivityRequestScheduler::ActivityRequestScheduler(http::AuthenticatedRequestSender& sender,
                                                   scheduling::OperationExecutor& executor,
                                                   const fundamentals::SystemClock& clock)
    : sender_(sender), executor_(executor), clock_(clock) {}

ActivityRequestScheduler::~ActivityRequestScheduler() = default;

void ActivityRequestScheduler::handleAction(const communication::Action& action) { action.execute(*this); }

void ActivityRequestScheduler::visit(const RetrieveActivityFeedAction& action) {
  const auto key = action.key();
  executor_.runProducer<ActivityFeedResponse>(
      fmt::format("Trying to retrieve activity feed for {}.", key.str()),
      [this, action](const fundamentals::AbortSignal& abortSignal) {
        Logger::Info("Starting to retrieve activity feed for '{}'.", action.key().str());
        if (authentication::OnlineStateMonitor::instance().isOffline()) {
          ActivityFeedResponse response;
          response.key = action.key();
          response.reason = ActivityFeedResponse::Reason::Aborted;
          return response;
        }
        TavrelDb db("RetrieveActivityFeedAction");
        return ActivityFeedApi(abortSignal, sender_, db.session())
            .retrieveActivityFeed(action.key(), action.lastPostId());
      },
      [this](ActivityFeedResponse&& response) {
        if (response.reason == ActivityFeedResponse::Reason::Success) {
          Logger::Info("Retrieved activity feed for GRK '{}'.", response.key.str());
        } else {
          Logger::Warning("Failed to retrieve activity feed for GRK '{}', reason {}, backend response {}.",
                          response.key.str(), response.reason, response.content.value_or("\"no content\""));
        }
        publishAction<ActivityFeedRetrievedAction>(std::move(response));
      },
      [this, key](const std::exception& error) {
        Logger::Error("Failed to retrieve activity feed for GRK '{}', error {}.", key.str(),
                      error_handling::shortErrorMessage(error));
        publishAction<ActivityFeedRetrievedAction>(failedFeed(key));
      });
}

void ActivityRequestScheduler::visit(const communication::RetrieveFriendsRecentPlaySessionsAction& action) {
  executor_.runProducer<FriendsRecentPlaySessions>(
      fmt::format("Trying to retrieve friends' recent play sessions for user {}.", sender_.userId()),
      [this](const fundamentals::AbortSignal& abortSignal) {
        const auto userId = sender_.userId();
        if (userId == 0) return FriendsRecentPlaySessions(0);
        {
          TavrelDb db("retrieveFriendsRecentPlaySessions");
          FriendsRecentPlaySessions cached(userId);
          if (sql_fundamentals::hasEntry(db.session(), cached)) {
            db.session() >> cached;
            const auto maxAge =
                preferences::ConfigurationProvider::instance().friendsRecentPlaySessionsCacheMaxAgeValue();
            const auto now = std::chrono::floor<std::chrono::seconds>(clock_.now());
            if (!website_data::isFriendsRecentPlaySessionsCacheStale(cached.createdAt(), now, maxAge)) return cached;
          }
        }
        auto content = backend_apis::FriendsActivityApi(abortSignal, sender_).friendsRecentPlaySessions();
        FriendsRecentPlaySessions fetched(userId, std::move(content),
                                          std::chrono::floor<std::chrono::seconds>(clock_.now()));
        TavrelDb db("ActivityRequestScheduler::visit");
        db.session() << fetched;
        return fetched;
      },
      [this](FriendsRecentPlaySessions&& sessions) {
        const auto userId = sender_.userId();
        Logger::Info("Retrieved friends' recent play sessions for user {}.", userId);
        if (userId != 0) publishAction<FriendsRecentPlaySessionsRetrievedAction>(sessions.content());
      },
      [this, action](const std::exception& error) {
        const auto message = error_handling::shortErrorMessage(error);
        Logger::Error("Failed to retrieve friends' recent play sessions for user {}: {}.", sender_.userId(), message);
        publishAction<communication::SendCommandErrorMessageAction>(
            communication::RetrieveFriendsRecentPlaySessionsAction::frontendCommandName(),
            action.frontendCommandArguments(), message, fundamentals::nullopt);
      });
}

}  // namespace tavrel::user_library
