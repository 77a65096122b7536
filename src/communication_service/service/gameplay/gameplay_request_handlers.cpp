#include "communication_service/service/gameplay/gameplay_request_handlers.h"

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/db/achievement_facade.h"
#include "communication_service/service/db/game_info_facade.h"
#include "communication_service/service/db/gameplay_database.h"
#include "communication_service/service/db/local_storage_manager.h"
#include "communication_service/service/gameplay/gameplay_logic_manager.h"
#include "communication_service/service/zarn_pb_session.h"
#include "communication_service/tavrel_common/base_zarn_pb_session.h"
#include "communication_service/tavrel_common/protocol_serializers.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/database/database_factory.h"
#include "communication_service/zarn_utils/error.h"
#include "protocols/communication_service.pb.h"

namespace tavrel::communication_service {

namespace pb = protocols::communication_service;

namespace {

using Code = zarn::ZarnPbResponseCode;
using zarn::FailureReason;

std::shared_ptr<zarn::ZarnPbResponseMessage> PrepareResponse(const zarn::ZarnPbMessage& request,
                                                             std::uint32_t responseType) {
  auto response = std::make_shared<zarn::ZarnPbResponseMessage>();
  response->SetSort(request.GetSort());
  response->SetType(responseType);
  response->SetReferenceMessageID(request.GetMessageID());
  return response;
}

template <typename Session>
void Answer(Session& session, const std::shared_ptr<zarn::ZarnPbResponseMessage>& response, Code code,
            const google::protobuf::MessageLite* body = nullptr) {
  response->SetCode(code);
  session.SendResponse(response, body);
}

template <typename Message>
bool Parse(const zarn::ZarnPbMessage& request, Message& content, const zarn::ContextLogger& logger) {
  if (content.ParseFromString(request.GetContent())) return true;
  logger.Warning("Failed to parse %s", content.GetTypeName().c_str());
  return false;
}

// 404 for "not found" where the request names something that may not exist.
Code FailureCode(FailureReason reason, bool notFoundKnown) {
  if (notFoundKnown && reason == FailureReason::NOT_FOUND) return Code::NOT_FOUND;
  return Code::INTERNAL_ERROR;
}

}  // namespace

namespace internals {

// What every listener of a handler holds: the session it answers on, never kept alive, and
// the response addressed to the request.
class PendingAnswer {
public:
  PendingAnswer(std::weak_ptr<ZarnPbSession> session, std::shared_ptr<zarn::ZarnPbResponseMessage> response)
      : session_(std::move(session)), response_(std::move(response)) {}

  void Send(Code code, const google::protobuf::MessageLite* body = nullptr) const {
    if (const auto session = session_.lock()) Answer(*session, response_, code, body);
  }

private:
  std::weak_ptr<ZarnPbSession> session_;
  std::shared_ptr<zarn::ZarnPbResponseMessage> response_;
};

template <typename Interface>
class HandlerListener : public Interface {
public:
  explicit HandlerListener(PendingAnswer answer) : answer_(std::move(answer)) {}

protected:
  PendingAnswer answer_;
};

}  // namespace internals

namespace {

using internals::HandlerListener;
using internals::PendingAnswer;

class GetUserStatsListener : public HandlerListener<common::IGameplayGetUserStatsListener> {
public:
  using HandlerListener::HandlerListener;
  void OnGetUserStatsSuccess(const common::UserID&, const common::SharedUserStatMap& stats) override {
    pb::GetUserStatsResponse body;
    pb::GetUserStatsResponseSerializer::ToPb(*stats, body);
    answer_.Send(Code::OK, &body);
  }
  void OnGetUserStatsFailure(const common::UserID&, FailureReason) override { answer_.Send(Code::INTERNAL_ERROR); }
};

class UpdateUserStatListener : public HandlerListener<common::IGameplayUpdateUserStatListener> {
public:
  using HandlerListener::HandlerListener;
  void OnUpdateUserStatSuccess(const common::UserStatID&) override { answer_.Send(Code::OK); }
  void OnUpdateUserStatFailure(const common::UserStatID&, FailureReason) override {
    answer_.Send(Code::INTERNAL_ERROR);
  }
};

class DeleteUserStatsListener : public HandlerListener<common::IGameplayDeleteUserStatsListener> {
public:
  using HandlerListener::HandlerListener;
  void OnDeleteUserStatsSuccess() override { answer_.Send(Code::OK); }
  void OnDeleteUserStatsFailure(FailureReason) override { answer_.Send(Code::INTERNAL_ERROR); }
};

class GetUserAchievementsListener : public HandlerListener<common::IGameplayGetUserAchievementsListener> {
public:
  using HandlerListener::HandlerListener;
  void OnGetUserAchievementsSuccess(const common::UserID&,
                                    const std::shared_ptr<common::UserAchievementsResponse>& achievements) override {
    pb::GetUserAchievementsResponse body;
    pb::GetUserAchievementsResponseSerializer::ToPb(*achievements, body);
    answer_.Send(Code::OK, &body);
  }
  void OnGetUserAchievementsFailure(const common::UserID&, FailureReason) override {
    answer_.Send(Code::INTERNAL_ERROR);
  }
};

class UnlockUserAchievementListener : public HandlerListener<common::IGameplayUnlockUserAchievementListener> {
public:
  using HandlerListener::HandlerListener;
  void OnUnlockUserAchievementSuccess(const common::UserAchievementID&) override { answer_.Send(Code::OK); }
  void OnUnlockUserAchievementFailure(const common::UserAchievementID&, FailureReason reason) override {
    answer_.Send(reason == static_cast<FailureReason>(1) ? Code::BAD_REQUEST : FailureCode(reason, true));
  }
};

class ClearUserAchievementListener : public HandlerListener<common::IGameplayClearUserAchievementListener> {
public:
  using HandlerListener::HandlerListener;
  void OnClearUserAchievementSuccess(const common::UserAchievementID&) override { answer_.Send(Code::OK); }
  void OnClearUserAchievementFailure(const common::UserAchievementID&, FailureReason reason) override {
    answer_.Send(FailureCode(reason, true));
  }
};

class DeleteUserAchievementsListener : public HandlerListener<common::IGameplayDeleteUserAchievementsListener> {
public:
  using HandlerListener::HandlerListener;
  void OnDeleteUserAchievementsSuccess() override { answer_.Send(Code::OK); }
  void OnDeleteUserAchievementsFailure(FailureReason) override { answer_.Send(Code::INTERNAL_ERROR); }
};

class GetUserTimePlayedListener : public HandlerListener<common::IGameplayGetUserTimePlayedListener> {
public:
  using HandlerListener::HandlerListener;
  void OnGetUserTimePlayedSuccess(const common::UserID&, const zarn::TimeInterval& timePlayed) override {
    pb::GetUserTimePlayedResponse body;
    pb::GetUserTimePlayedResponseSerializer::ToPb(timePlayed, body);
    answer_.Send(Code::OK, &body);
  }
  void OnGetUserTimePlayedFailure(const common::UserID&, FailureReason) override { answer_.Send(Code::INTERNAL_ERROR); }
};

class CreateLeaderboardListener : public HandlerListener<common::IGameplayCreateLeaderboardListener> {
public:
  using HandlerListener::HandlerListener;
  void OnCreateLeaderboardSuccess(const std::string&, const common::LeaderboardDefinitionID& id) override {
    pb::CreateLeaderboardResponse body;
    body.set_leaderboard_id(id.GetValue());
    answer_.Send(Code::OK, &body);
  }
  void OnCreateLeaderboardFailure(const std::string&, const FailureReason&) override {
    answer_.Send(Code::INTERNAL_ERROR);
  }
};

class SetLeaderboardScoreHandlerListener : public HandlerListener<common::IGameplaySetLeaderboardScoreListener> {
public:
  using HandlerListener::HandlerListener;
  void OnSetLeaderboardScoreSuccess(const common::LeaderboardDefinitionID&, std::int32_t score,
                                    std::uint32_t previousRank, std::uint32_t newRank,
                                    std::uint32_t totalCount) override {
    pb::SetLeaderboardScoreResponse body;
    body.set_score(score);
    body.set_old_rank(previousRank);
    body.set_new_rank(newRank);
    body.set_leaderboard_entry_total_count(totalCount);
    answer_.Send(Code::OK, &body);
  }
  void OnSetLeaderboardScoreFailure(const common::LeaderboardDefinitionID&, std::int32_t,
                                    FailureReason reason) override {
    answer_.Send(reason == FailureReason::PRECONDITION_FAILED ? Code::CONFLICT : Code::INTERNAL_ERROR);
  }
};

}  // namespace

class GetLeaderboardEntriesListener : public HandlerListener<common::IGameplayGetLeaderboardEntriesListener> {
public:
  using HandlerListener::HandlerListener;
  void OnGetLeaderboardEntriesSuccess(const common::LeaderboardDefinitionID&, std::uint32_t totalCount,
                                      const common::LeaderboardEntries& entries) override {
    pb::GetLeaderboardEntriesResponse body;
    pb::GetLeaderboardEntriesResponseSerializer::ToPb(totalCount, entries, body);
    answer_.Send(Code::OK, &body);
  }
  void OnGetLeaderboardEntriesFailure(const common::LeaderboardDefinitionID&, FailureReason reason) override {
    answer_.Send(FailureCode(reason, true));
  }
};

class BaseZarnPbGetLeaderboardsHandler::GetLeaderboardsListener
    : public HandlerListener<common::IGameplayGetLeaderboardsListener> {
public:
  using HandlerListener::HandlerListener;
  void OnGetLeaderboardsSuccess(const common::LeaderboardDefinitionMap& leaderboards) override {
    pb::GetLeaderboardsResponse body;
    pb::GetLeaderboardsResponseSerializer::ToPb(leaderboards, body);
    answer_.Send(Code::OK, &body);
  }
  void OnGetLeaderboardsFailure(FailureReason) override { answer_.Send(Code::INTERNAL_ERROR); }
};

namespace {

// The steps every handler of the session shares: the response, the parse, the listener.
template <typename Request>
struct Received {
  std::shared_ptr<zarn::ZarnPbResponseMessage> response;
  Request request;
  bool parsed = false;
};

template <typename Request>
Received<Request> Receive(ZarnPbSession& session, const zarn::ZarnPbMessage& message, std::uint32_t responseType,
                          const zarn::ContextLogger& logger) {
  Received<Request> received;
  received.response = PrepareResponse(message, responseType);
  received.parsed = Parse(message, received.request, logger);
  if (!received.parsed) Answer(session, received.response, Code::BAD_REQUEST);
  return received;
}

template <typename Listener>
std::shared_ptr<Listener> ListenerFor(ZarnPbSession& session, std::shared_ptr<zarn::ZarnPbResponseMessage> response) {
  return std::make_shared<Listener>(PendingAnswer(session.GetPtr(), std::move(response)));
}

std::string Summary(const std::string& text) { return "(" + text + ")"; }

}  // namespace

#define TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(Name, Type)                             \
  Name::Name(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session) \
      : ZarnPbSessionMessageHandler(#Name, std::move(loggerRoot), session, pb::Type) {}

TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbGetUserStatsHandler, GET_USER_STATS_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbUpdateUserStatHandler, UPDATE_USER_STAT_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbDeleteUserStatsHandler, DELETE_USER_STATS_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbGetUserAchievementsHandler, GET_USER_ACHIEVEMENTS_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbDeleteUserAchievementsHandler, DELETE_USER_ACHIEVEMENTS_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbGetUserTimePlayedHandler, GET_USER_TIME_PLAYED_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbCreateLeaderboardHandler, CREATE_LEADERBOARD_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbGetLeaderboardEntriesGlobalHandler, GET_LEADERBOARD_ENTRIES_GLOBAL_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbGetLeaderboardEntriesAroundUserHandler,
                                    GET_LEADERBOARD_ENTRIES_AROUND_USER_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbGetLeaderboardEntriesForUsersHandler,
                                    GET_LEADERBOARD_ENTRIES_FOR_USERS_REQUEST)
TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR(ZarnPbSetLeaderboardScoreHandler, SET_LEADERBOARD_SCORE_REQUEST)

#undef TAVREL_GAMEPLAY_HANDLER_CONSTRUCTOR

void ZarnPbGetUserStatsHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received = Receive<pb::GetUserStatsRequest>(*session_, *message, pb::GET_USER_STATS_RESPONSE, logger_);
  if (!received.parsed) return;
  logger_.Debug("Received GetUserStatsMessage: %s",
                Summary("userID=" + std::to_string(received.request.user_id())).c_str());
  session_->GetGameplayLogicManager()->GetUserStats(common::UserID(received.request.user_id()),
                                                    ListenerFor<GetUserStatsListener>(*session_, received.response));
}

void ZarnPbUpdateUserStatHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received = Receive<pb::UpdateUserStatRequest>(*session_, *message, pb::UPDATE_USER_STAT_RESPONSE, logger_);
  if (!received.parsed) return;
  const auto& request = received.request;
  std::string summary = "stat_ID=" + std::to_string(request.stat_id()) +
                        ", valueType=" + std::to_string(static_cast<int>(request.value_type()));
  if (request.has_float_value()) summary += ", floatValue=" + std::to_string(request.float_value());
  if (request.has_int_value()) summary += ", intValue=" + std::to_string(request.int_value());
  logger_.Debug("Received UpdateUserStatMessage: %s", Summary(summary).c_str());
  const common::UserStatID id(request.stat_id());
  auto listener = ListenerFor<UpdateUserStatListener>(*session_, received.response);
  switch (request.value_type()) {
    case pb::VALUE_TYPE_INT:
      session_->GetGameplayLogicManager()->UpdateUserStat(id, request.int_value(), listener);
      break;
    case pb::VALUE_TYPE_FLOAT:
    case pb::VALUE_TYPE_AVGRATE:
      session_->GetGameplayLogicManager()->UpdateUserStat(id, request.float_value(), listener);
      break;
    default:
      // The game waits for an answer to every request.
      logger_.Warning("Invalid value type: %u", static_cast<unsigned>(request.value_type()));
      Answer(*session_, received.response, Code::BAD_REQUEST);
  }
}

void ZarnPbDeleteUserStatsHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  logger_.Debug("Received a delete user stats request");
  session_->GetGameplayLogicManager()->DeleteUserStats(
      ListenerFor<DeleteUserStatsListener>(*session_, PrepareResponse(*message, pb::DELETE_USER_STATS_RESPONSE)));
}

void ZarnPbGetUserAchievementsHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received =
      Receive<pb::GetUserAchievementsRequest>(*session_, *message, pb::GET_USER_ACHIEVEMENTS_RESPONSE, logger_);
  if (!received.parsed) return;
  logger_.Debug("Received GetUserAchievementsMessage: %s",
                Summary("userID=" + std::to_string(received.request.user_id())).c_str());
  session_->GetGameplayLogicManager()->GetUserAchievements(
      common::UserID(received.request.user_id()),
      ListenerFor<GetUserAchievementsListener>(*session_, received.response));
}

ZarnPbUnlockUserAchievementHandler::ZarnPbUnlockUserAchievementHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                                       ZarnPbSession* session, bool achievementsEnabled)
    : ZarnPbSessionMessageHandler("ZarnPbUnlockUserAchievementHandler", std::move(loggerRoot), session,
                                  pb::UNLOCK_USER_ACHIEVEMENT_REQUEST),
      achievementsEnabled_(achievementsEnabled) {}

void ZarnPbUnlockUserAchievementHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received =
      Receive<pb::UnlockUserAchievementRequest>(*session_, *message, pb::UNLOCK_USER_ACHIEVEMENT_RESPONSE, logger_);
  if (!received.parsed) return;
  const auto& request = received.request;
  logger_.Debug("Received UnlockUserAchievementMessage: %s",
                Summary("achievementID=" + std::to_string(request.achievement_id()) +
                        ", time=" + std::to_string(request.unlock_time()))
                    .c_str());
  const common::UserAchievementID id(request.achievement_id());
  if (!achievementsEnabled_) {
    logger_.Info(
        "Ignoring request to unlock an achievement: achievements feature disabled by user; achievementID=%s, "
        "clientID=%s",
        id.ToString().c_str(), session_->GetClientID().c_str());
    return Answer(*session_, received.response, Code::OK);
  }
  const zarn::Time time(std::uint64_t{request.unlock_time()} *
                        static_cast<std::uint64_t>(zarn::TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND));
  session_->GetGameplayLogicManager()->UnlockUserAchievement(
      id, time, ListenerFor<UnlockUserAchievementListener>(*session_, received.response));
}

ZarnPbClearUserAchievementHandler::ZarnPbClearUserAchievementHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                                     ZarnPbSession* session, bool achievementsEnabled)
    : ZarnPbSessionMessageHandler("ZarnPbClearUserAchievementHandler", std::move(loggerRoot), session,
                                  pb::CLEAR_USER_ACHIEVEMENT_REQUEST),
      achievementsEnabled_(achievementsEnabled) {}

void ZarnPbClearUserAchievementHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received =
      Receive<pb::ClearUserAchievementRequest>(*session_, *message, pb::CLEAR_USER_ACHIEVEMENT_RESPONSE, logger_);
  if (!received.parsed) return;
  const common::UserAchievementID id(received.request.achievement_id());
  logger_.Debug("Received ClearUserAchievementMessage: %s", Summary("achievementID=" + id.ToString()).c_str());
  if (!achievementsEnabled_) {
    logger_.Info(
        "Ignoring request to clear an achievement: achievements feature disabled by user; achievementID=%s, "
        "clientID=%s",
        id.ToString().c_str(), session_->GetClientID().c_str());
    return Answer(*session_, received.response, Code::OK);
  }
  session_->GetGameplayLogicManager()->ClearUserAchievement(
      id, ListenerFor<ClearUserAchievementListener>(*session_, received.response));
}

void ZarnPbDeleteUserAchievementsHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  logger_.Debug("Received a delete user achievements request");
  session_->GetGameplayLogicManager()->DeleteUserAchievements(ListenerFor<DeleteUserAchievementsListener>(
      *session_, PrepareResponse(*message, pb::DELETE_USER_ACHIEVEMENTS_RESPONSE)));
}

void ZarnPbGetUserTimePlayedHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received =
      Receive<pb::GetUserTimePlayedRequest>(*session_, *message, pb::GET_USER_TIME_PLAYED_RESPONSE, logger_);
  if (!received.parsed) return;
  logger_.Debug("Received GetUserTimePlayedMessage: %s",
                Summary("userID=" + std::to_string(received.request.user_id())).c_str());
  session_->GetGameplayLogicManager()->GetUserTimePlayed(
      common::UserID(received.request.user_id()), ListenerFor<GetUserTimePlayedListener>(*session_, received.response));
}

void ZarnPbCreateLeaderboardHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received = Receive<pb::CreateLeaderboardRequest>(*session_, *message, pb::CREATE_LEADERBOARD_RESPONSE, logger_);
  if (!received.parsed) return;
  const auto& request = received.request;
  logger_.Debug("Received CreateLeaderboardMessage: %s",
                Summary("keySize=" + std::to_string(request.key().size()) +
                        ", nameSize=" + std::to_string(request.name().size()) +
                        ", sortMethod=" + std::to_string(static_cast<int>(request.sort_method())) +
                        ", displayType=" + std::to_string(static_cast<int>(request.display_type())))
                    .c_str());
  common::LeaderboardDefinition definition;
  if (!pb::CreateLeaderboardRequestSerializer::FromPb(request, definition)) {
    logger_.Warning("Failed to parse %s", request.GetTypeName().c_str());
    return Answer(*session_, received.response, Code::BAD_REQUEST);
  }
  session_->GetGameplayLogicManager()->CreateLeaderboard(
      definition.GetKey(), definition.GetName(), definition.GetSortMethod(), definition.GetDisplayType(),
      ListenerFor<CreateLeaderboardListener>(*session_, received.response));
}

BaseZarnPbGetLeaderboardsHandler::BaseZarnPbGetLeaderboardsHandler(const std::string& name,
                                                                   std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                                   ZarnPbSession* session, std::uint32_t messageType)
    : ZarnPbSessionMessageHandler(name, std::move(loggerRoot), session, messageType) {}

ZarnPbGetLeaderboardsHandler::ZarnPbGetLeaderboardsHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                           ZarnPbSession* session)
    : BaseZarnPbGetLeaderboardsHandler("ZarnPbGetLeaderboardsHandler", std::move(loggerRoot), session,
                                       pb::GET_LEADERBOARDS_REQUEST) {}

void ZarnPbGetLeaderboardsHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  logger_.Debug("Received a get leaderboards request");
  session_->GetGameplayLogicManager()->GetLeaderboards(
      ListenerFor<GetLeaderboardsListener>(*session_, PrepareResponse(*message, pb::GET_LEADERBOARDS_RESPONSE)));
}

ZarnPbGetLeaderboardsByKeyHandler::ZarnPbGetLeaderboardsByKeyHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                                     ZarnPbSession* session)
    : BaseZarnPbGetLeaderboardsHandler("ZarnPbGetLeaderboardsByKeyHandler", std::move(loggerRoot), session,
                                       pb::GET_LEADERBOARDS_BY_KEY_REQUEST) {}

void ZarnPbGetLeaderboardsByKeyHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received = Receive<pb::GetLeaderboardsByKeyRequest>(*session_, *message, pb::GET_LEADERBOARDS_RESPONSE, logger_);
  if (!received.parsed) return;
  logger_.Debug("Received GetLeaderboardsByKeyMessage: %s",
                Summary("keySize=" + std::to_string(received.request.keys_size())).c_str());
  std::set<std::string> keys;
  if (!pb::GetLeaderboardsByKeyRequestSerializer::FromPb(received.request, keys)) {
    logger_.Warning("Failed to parse %s", received.request.GetTypeName().c_str());
    return Answer(*session_, received.response, Code::BAD_REQUEST);
  }
  session_->GetGameplayLogicManager()->GetLeaderboardsByKey(
      keys, ListenerFor<GetLeaderboardsListener>(*session_, received.response));
}

void ZarnPbGetLeaderboardEntriesGlobalHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received = Receive<pb::GetLeaderboardEntriesGlobalRequest>(*session_, *message,
                                                                  pb::GET_LEADERBOARD_ENTRIES_RESPONSE, logger_);
  if (!received.parsed) return;
  const auto& request = received.request;
  logger_.Debug("Received GetLeaderboardEntriesGlobalMessage: %s",
                Summary("leaderboardID=" + std::to_string(request.leaderboard_id()) + ", rangeStart=" +
                        std::to_string(request.range_start()) + ", rangeEnd=" + std::to_string(request.range_end()))
                    .c_str());
  session_->GetGameplayLogicManager()->GetLeaderboardEntriesGlobal(
      common::LeaderboardDefinitionID(request.leaderboard_id()), request.range_start(), request.range_end(),
      ListenerFor<GetLeaderboardEntriesListener>(*session_, received.response));
}

void ZarnPbGetLeaderboardEntriesAroundUserHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received = Receive<pb::GetLeaderboardEntriesAroundUserRequest>(*session_, *message,
                                                                      pb::GET_LEADERBOARD_ENTRIES_RESPONSE, logger_);
  if (!received.parsed) return;
  const auto& request = received.request;
  logger_.Debug("Received GetLeaderboardEntriesAroundUserMessage: %s",
                Summary("leaderboardID=" + std::to_string(request.leaderboard_id()) + ", userID=" +
                        std::to_string(request.user_id()) + ", countBefore=" + std::to_string(request.count_before()) +
                        ", countAfter=" + std::to_string(request.count_after()))
                    .c_str());
  session_->GetGameplayLogicManager()->GetLeaderboardEntriesAroundUser(
      common::LeaderboardDefinitionID(request.leaderboard_id()), common::UserID(request.user_id()),
      request.count_before(), request.count_after(),
      ListenerFor<GetLeaderboardEntriesListener>(*session_, received.response));
}

void ZarnPbGetLeaderboardEntriesForUsersHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received = Receive<pb::GetLeaderboardEntriesForUsersRequest>(*session_, *message,
                                                                    pb::GET_LEADERBOARD_ENTRIES_RESPONSE, logger_);
  if (!received.parsed) return;
  const auto& request = received.request;
  logger_.Debug("Received GetLeaderboardEntriesForUsersMessage: %s",
                Summary("leaderboardID=" + std::to_string(request.leaderboard_id()) +
                        ", userIDSetSize=" + std::to_string(request.user_ids_size()))
                    .c_str());
  std::set<common::UserID> users;
  for (const auto user : request.user_ids()) users.insert(common::UserID(user));
  session_->GetGameplayLogicManager()->GetLeaderboardEntriesForUsers(
      common::LeaderboardDefinitionID(request.leaderboard_id()), users,
      ListenerFor<GetLeaderboardEntriesListener>(*session_, received.response));
}

void ZarnPbSetLeaderboardScoreHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto received =
      Receive<pb::SetLeaderboardScoreRequest>(*session_, *message, pb::SET_LEADERBOARD_SCORE_RESPONSE, logger_);
  if (!received.parsed) return;
  const auto& request = received.request;
  std::string summary = "leaderboardID=" + std::to_string(request.leaderboard_id()) +
                        ", score=" + std::to_string(request.score()) +
                        ", forceUpdate=" + std::to_string(request.force_update() ? 1 : 0);
  if (request.has_details()) summary += ", detailsSize=" + std::to_string(request.details().size());
  logger_.Debug("Received SetLeaderboardScoreMessage: %s", Summary(summary).c_str());
  session_->GetGameplayLogicManager()->SetLeaderboardScore(
      common::LeaderboardDefinitionID(request.leaderboard_id()), request.score(), request.details(),
      request.force_update(), ListenerFor<SetLeaderboardScoreHandlerListener>(*session_, received.response));
}

ZarnPbGetCachedUserAchievementsHandler::ZarnPbGetCachedUserAchievementsHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, common::BaseZarnPbSession* session)
    : SubprotocolZarnPbMessageHandler("ZarnPbGetCachedUserAchievementsHandler", std::move(loggerRoot), session,
                                      pb::GET_CACHED_USER_ACHIEVEMENTS_REQUEST) {}

void ZarnPbGetCachedUserAchievementsHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  const auto response = PrepareResponse(*message, pb::GET_USER_ACHIEVEMENTS_RESPONSE);
  pb::GetCachedUserAchievementsRequest request;
  if (!Parse(*message, request, logger_)) return Answer(*session_, response, Code::BAD_REQUEST);
  const std::string& clientId = request.client_id();
  logger_.Debug("Received GetCachedUserAchievementsMessage: %s", Summary("clientID=" + clientId).c_str());
  if (!db::LocalStorageManager::IsPlainClientID(clientId)) {
    logger_.Warning("Refusing cached achievements of a client id that is no plain folder name; clientID=%s",
                    clientId.c_str());
    return Answer(*session_, response, Code::BAD_REQUEST);
  }
  std::shared_ptr<zarn::db::Database> database;
  try {
    const auto& context = Application::GetInstance().GetClientContext();
    const auto path = db::LocalStorageManager::PrepareGameplayDatabasePath(
        context->GetUserIdentityProvider()->GetUserIdentity(), clientId);
    zarn::db::DatabaseFactory opener(logger_.GetLoggerRoot(), db::GameplayDatabaseScriptsProvider::GetInstance());
    database = opener.GetDatabase(path);
  } catch (const zarn::IError& error) {
    logger_.Warning("Failed to prepare local cache; clientID=%s; error=%s", clientId.c_str(),
                    error.ToString(true).c_str());
    return Answer(*session_, response, Code::INTERNAL_ERROR);
  }
  const auto dataManager = db::GameplayDataManagerFactory(logger_.GetLoggerRoot(), database).GetGameplayDataManager();
  auto achievements = std::make_shared<common::UserAchievementMap>();
  if (!dataManager->GetAchievementFacade()->FindAll(*achievements)) {
    logger_.Warning("Failed to read achievements from the local cache; clientID=%s", clientId.c_str());
    return Answer(*session_, response, Code::INTERNAL_ERROR);
  }
  common::UserAchievementsResponse cached;
  cached.SetUserAchievementMap(achievements);
  auto* info = dataManager->GetDatabaseInfoFacade();
  if (const auto mode = info->GetValue("achievements_mode")) {
    cached.SetAchievementsMode(*mode);
  } else {
    logger_.Warning("Failed to read achievement mode");
  }
  if (const auto language = info->GetValue("language")) {
    cached.SetLanguage(*language);
  } else {
    logger_.Warning("Failed to read language");
  }
  pb::GetUserAchievementsResponse body;
  pb::GetUserAchievementsResponseSerializer::ToPb(cached, body);
  Answer(*session_, response, Code::OK, &body);
}

void RegisterGameplayHandlers(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session,
                              bool achievementsEnabled) {
  auto& registry = session->GetMessageHandlerRegistry();
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetUserStatsHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbUpdateUserStatHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbDeleteUserStatsHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetUserAchievementsHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(
      std::make_shared<ZarnPbUnlockUserAchievementHandler>(loggerRoot, session, achievementsEnabled));
  registry.RegisterMessageHandler(
      std::make_shared<ZarnPbClearUserAchievementHandler>(loggerRoot, session, achievementsEnabled));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbDeleteUserAchievementsHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetUserTimePlayedHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbCreateLeaderboardHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetLeaderboardsHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetLeaderboardsByKeyHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetLeaderboardEntriesGlobalHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetLeaderboardEntriesAroundUserHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetLeaderboardEntriesForUsersHandler>(loggerRoot, session));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbSetLeaderboardScoreHandler>(loggerRoot, session));
}

}  // namespace tavrel::communication_service
