#include "peer/gameplay_client.h"

#include <functional>
#include <utility>

#include "peer/protocols/communication_service.pb.h"
#include "peer/tavrel_common/gameplay_serializers.h"
#include "peer/zarn_utils/network/zarn_pb_connection.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::peer {

namespace service = tavrel::protocols::communication_service;
using namespace common_1_92_2;

namespace {

constexpr auto kGeneralFailure = FailureReason(0);
constexpr auto kNotFound = FailureReason(4);
constexpr auto kNoImprovement = FailureReason(5);

bool IsSuccessCode(std::uint32_t code) { return code >= 200 && code <= 299; }

}  // namespace

// One request's outcome, told once to the given and the registered listeners. Texts may hold
// "%u" for the answer's code; identifiers are already filled in.
template <typename Interface>
class GameplayZarnPbClient::RequestListener : public zarn_1_92_2::IZarnPbResponseListener {
public:
  using Caller = zarn_1_92_2::ListenerCaller<Interface>;
  struct Texts {
    std::string success;
    std::string codeFailure;
    std::string invalidData;
    std::string error;
  };
  struct SpecialCode {
    FailureReason reason;
    std::string text;
    bool debugOnly;
  };

  RequestListener(const std::string& name, std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry, std::shared_ptr<Interface> given,
                  Texts texts)
      : logger_("GameplayZarnPbClient::" + name, std::move(loggerRoot)),
        caller_(std::move(registry), std::move(given)),
        texts_(std::move(texts)) {}

  // Reads a success answer's content into the outcome; null for answers without content.
  std::function<bool(const std::string&)> read;
  std::function<void(Caller&)> succeed;
  std::function<void(Caller&, FailureReason)> fail;
  std::map<std::uint32_t, SpecialCode> specialCodes;

  void OnResponse(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage>,
                  std::shared_ptr<const zarn_1_92_2::ZarnPbResponseMessage> response) override {
    const auto code = static_cast<std::uint32_t>(response->GetCode());
    if (const auto special = specialCodes.find(code); special != specialCodes.end()) {
      if (special->second.debugOnly) {
        logger_.Debug("%s", special->second.text.c_str());
      } else {
        logger_.Warning("%s", special->second.text.c_str());
      }
      return fail(caller_, special->second.reason);
    }
    if (!IsSuccessCode(code)) {
      logger_.Warning("%s", zarn_1_92_2::String::Format(texts_.codeFailure.c_str(), code).c_str());
      return fail(caller_, kGeneralFailure);
    }
    if (read && !read(response->GetContent())) {
      logger_.Warning("%s", texts_.invalidData.c_str());
      return fail(caller_, kGeneralFailure);
    }
    logger_.Debug("%s", texts_.success.c_str());
    succeed(caller_);
  }

  void OnError(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage>) override {
    logger_.Error("%s", texts_.error.c_str());
    fail(caller_, kGeneralFailure);
  }

private:
  zarn_1_92_2::ContextLogger logger_;
  Caller caller_;
  Texts texts_;
};

namespace {

template <typename Message>
bool ParseGameplayContent(const std::string& content, Message& message) {
  return message.ParseFromString(content);
}

std::string Ids(const std::string& name, const std::string& value) { return "; " + name + "=" + value; }

// The texts of the requests about one user ("get user stats" and the like).
template <typename Interface>
typename GameplayZarnPbClient::RequestListener<Interface>::Texts UserTexts(const std::string& what,
                                                                           const std::string& id) {
  return {"Succeeded to " + what + ": userID=" + id,
          "Failed to " + what + ": invalid response code of %u" + Ids("userID", id),
          "Failed to " + what + ": invalid data; userID=" + id, "Got an error on a " + what + " request: userID=" + id};
}

}  // namespace

GameplayZarnPbClient::GameplayZarnPbClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                           std::shared_ptr<zarn::IZarnPbConnection> connection,
                                           std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry)
    : logger_("GameplayZarnPbClient", loggerRoot),
      loggerRoot_(std::move(loggerRoot)),
      connection_(std::move(connection)),
      registry_(std::move(registry)) {}

void GameplayZarnPbClient::Send(std::uint32_t type, const std::string& content,
                                std::shared_ptr<zarn_1_92_2::IZarnPbResponseListener> listener) {
  auto message = std::make_shared<zarn_1_92_2::ZarnPbRequestMessage>();
  message->SetSort(service::MESSAGE_SORT);
  message->SetType(type);
  message->SetContent(content);
  connection_->SendRequestMessage(message, std::move(listener));
}

void GameplayZarnPbClient::GetUserStats(UserID user, std::shared_ptr<IGameplayGetUserStatsListener> listener) {
  const std::string id = user.ToString();
  logger_.Debug("Performing a get user stats request: userID=%s", id.c_str());
  service::GetUserStatsRequest request;
  request.set_user_id(user.GetValue());
  auto stats = std::make_shared<UserStatMap>();
  auto callback = std::make_shared<RequestListener<IGameplayGetUserStatsListener>>(
      "GetUserStatsListener", loggerRoot_, registry_, std::move(listener),
      UserTexts<IGameplayGetUserStatsListener>("get user stats", id));
  callback->read = [stats](const std::string& content) {
    service::GetUserStatsResponse response;
    return ParseGameplayContent(content, response) && service::GetUserStatsResponseSerializer::FromPb(response, *stats);
  };
  callback->succeed = [user, stats](auto& caller) {
    caller.CallListeners(&IGameplayGetUserStatsListener::OnGetUserStatsSuccess, user, stats);
  };
  callback->fail = [user](auto& caller, FailureReason reason) {
    caller.CallListeners(&IGameplayGetUserStatsListener::OnGetUserStatsFailure, user, reason);
  };
  Send(service::GET_USER_STATS_REQUEST, request.SerializeAsString(), callback);
}

namespace {

// The answers without content of the stat and achievement members.
template <typename Listener, typename Interface, typename Id>
std::shared_ptr<Listener> MakeIdListener(std::shared_ptr<Listener> callback, Id id,
                                         void (Interface::*success)(const Id&),
                                         void (Interface::*failure)(const Id&, FailureReason)) {
  callback->succeed = [id, success](auto& caller) { caller.CallListeners(success, id); };
  callback->fail = [id, failure](auto& caller, FailureReason reason) { caller.CallListeners(failure, id, reason); };
  return callback;
}

template <typename Listener, typename Interface>
std::shared_ptr<Listener> MakeBareListener(std::shared_ptr<Listener> callback, void (Interface::*success)(),
                                           void (Interface::*failure)(FailureReason)) {
  callback->succeed = [success](auto& caller) { caller.CallListeners(success); };
  callback->fail = [failure](auto& caller, FailureReason reason) { caller.CallListeners(failure, reason); };
  return callback;
}

template <typename Interface>
typename GameplayZarnPbClient::RequestListener<Interface>::Texts PlainTexts(const std::string& what,
                                                                            const std::string& request) {
  return {"Succeeded to " + what, "Failed to " + what, "Failed to " + what, "Got an error on " + request + " request"};
}

}  // namespace

void GameplayZarnPbClient::UpdateUserStat(UserStatID stat, std::int32_t value,
                                          std::shared_ptr<IGameplayUpdateUserStatListener> listener) {
  logger_.Debug("Performing an update user stat request: statID=%s, value=%d", stat.ToString().c_str(), value);
  service::UpdateUserStatRequest request;
  request.set_stat_id(stat.GetValue());
  request.set_value_type(service::VALUE_TYPE_INT);
  request.set_int_value(value);
  SendUpdateUserStat(stat, request.SerializeAsString(), std::move(listener));
}

void GameplayZarnPbClient::UpdateUserStat(UserStatID stat, float value,
                                          std::shared_ptr<IGameplayUpdateUserStatListener> listener) {
  logger_.Debug("Performing an update user stat request: statID=%s, value=%f", stat.ToString().c_str(),
                static_cast<double>(value));
  service::UpdateUserStatRequest request;
  request.set_stat_id(stat.GetValue());
  request.set_value_type(service::VALUE_TYPE_FLOAT);
  request.set_float_value(value);
  SendUpdateUserStat(stat, request.SerializeAsString(), std::move(listener));
}

void GameplayZarnPbClient::SendUpdateUserStat(UserStatID stat, const std::string& content,
                                              std::shared_ptr<IGameplayUpdateUserStatListener> listener) {
  using Listener = RequestListener<IGameplayUpdateUserStatListener>;
  Send(service::UPDATE_USER_STAT_REQUEST, content,
       MakeIdListener(std::make_shared<Listener>(
                          "UpdateUserStatListener", loggerRoot_, registry_, std::move(listener),
                          PlainTexts<IGameplayUpdateUserStatListener>("update user stat", "an update user stat")),
                      stat, &IGameplayUpdateUserStatListener::OnUpdateUserStatSuccess,
                      &IGameplayUpdateUserStatListener::OnUpdateUserStatFailure));
}

void GameplayZarnPbClient::DeleteUserStats(std::shared_ptr<IGameplayDeleteUserStatsListener> listener) {
  logger_.Debug("Performing a delete user stats request");
  using Listener = RequestListener<IGameplayDeleteUserStatsListener>;
  Send(service::DELETE_USER_STATS_REQUEST, "",
       MakeBareListener(std::make_shared<Listener>(
                            "DeleteUserStatsListener", loggerRoot_, registry_, std::move(listener),
                            PlainTexts<IGameplayDeleteUserStatsListener>("delete user stats", "a delete user stats")),
                        &IGameplayDeleteUserStatsListener::OnDeleteUserStatsSuccess,
                        &IGameplayDeleteUserStatsListener::OnDeleteUserStatsFailure));
}

void GameplayZarnPbClient::GetGlobalStats(std::uint32_t days,
                                          std::shared_ptr<IGameplayGetGlobalStatsListener> listener) {
  logger_.Debug("Performing a get global stats request: days=%u", days);
  zarn_1_92_2::ListenerCaller<IGameplayGetGlobalStatsListener> caller(registry_, std::move(listener));
  caller.CallListeners(&IGameplayGetGlobalStatsListener::OnGetGlobalStatsFailure, kGeneralFailure);
}

void GameplayZarnPbClient::GetUserAchievements(UserID user,
                                               std::shared_ptr<IGameplayGetUserAchievementsListener> listener) {
  const std::string id = user.ToString();
  logger_.Debug("Performing a get user achievements request: userID=%s", id.c_str());
  service::GetUserAchievementsRequest request;
  request.set_user_id(user.GetValue());
  auto achievements = std::make_shared<UserAchievementsResponse>();
  auto callback = std::make_shared<RequestListener<IGameplayGetUserAchievementsListener>>(
      "GetUserAchievementsListener", loggerRoot_, registry_, std::move(listener),
      UserTexts<IGameplayGetUserAchievementsListener>("get user achievements", id));
  callback->read = [achievements](const std::string& content) {
    service::GetUserAchievementsResponse response;
    return ParseGameplayContent(content, response) &&
           service::GetUserAchievementsResponseSerializer::FromPb(response, *achievements);
  };
  callback->succeed = [user, achievements](auto& caller) {
    caller.CallListeners(&IGameplayGetUserAchievementsListener::OnGetUserAchievementsSuccess, user, achievements);
  };
  callback->fail = [user](auto& caller, FailureReason reason) {
    caller.CallListeners(&IGameplayGetUserAchievementsListener::OnGetUserAchievementsFailure, user, reason);
  };
  Send(service::GET_USER_ACHIEVEMENTS_REQUEST, request.SerializeAsString(), callback);
}

void GameplayZarnPbClient::UnlockUserAchievement(UserAchievementID achievement, zarn_1_92_2::Time time,
                                                 std::shared_ptr<IGameplayUnlockUserAchievementListener> listener) {
  logger_.Debug("Performing an unlock user achievement request: achievementID=%s, time=%s",
                achievement.ToString().c_str(), time.ToISO8601String().c_str());
  service::UnlockUserAchievementRequest request;
  request.set_achievement_id(achievement.GetValue());
  request.set_time(static_cast<std::uint32_t>(time.GetMicroseconds() / 1'000'000));
  using Listener = RequestListener<IGameplayUnlockUserAchievementListener>;
  Send(service::UNLOCK_USER_ACHIEVEMENT_REQUEST, request.SerializeAsString(),
       MakeIdListener(
           std::make_shared<Listener>("UnlockUserAchievementListener", loggerRoot_, registry_, std::move(listener),
                                      PlainTexts<IGameplayUnlockUserAchievementListener>("unlock user achievement",
                                                                                         "an unlock user achievement")),
           achievement, &IGameplayUnlockUserAchievementListener::OnUnlockUserAchievementSuccess,
           &IGameplayUnlockUserAchievementListener::OnUnlockUserAchievementFailure));
}

void GameplayZarnPbClient::ClearUserAchievement(UserAchievementID achievement,
                                                std::shared_ptr<IGameplayClearUserAchievementListener> listener) {
  logger_.Debug("Performing a clear user achievement request: achievementID=%s", achievement.ToString().c_str());
  service::ClearUserAchievementRequest request;
  request.set_achievement_id(achievement.GetValue());
  using Listener = RequestListener<IGameplayClearUserAchievementListener>;
  Send(service::CLEAR_USER_ACHIEVEMENT_REQUEST, request.SerializeAsString(),
       MakeIdListener(
           std::make_shared<Listener>(
               "ClearUserAchievementListener", loggerRoot_, registry_, std::move(listener),
               PlainTexts<IGameplayClearUserAchievementListener>("clear user achievement", "a clear user achievement")),
           achievement, &IGameplayClearUserAchievementListener::OnClearUserAchievementSuccess,
           &IGameplayClearUserAchievementListener::OnClearUserAchievementFailure));
}

void GameplayZarnPbClient::DeleteUserAchievements(std::shared_ptr<IGameplayDeleteUserAchievementsListener> listener) {
  logger_.Debug("Performing a delete user achievements request");
  using Listener = RequestListener<IGameplayDeleteUserAchievementsListener>;
  Send(service::DELETE_USER_ACHIEVEMENTS_REQUEST, "",
       MakeBareListener(
           std::make_shared<Listener>("DeleteUserAchievementsListener", loggerRoot_, registry_, std::move(listener),
                                      PlainTexts<IGameplayDeleteUserAchievementsListener>(
                                          "delete user achievements", "a delete user achievements")),
           &IGameplayDeleteUserAchievementsListener::OnDeleteUserAchievementsSuccess,
           &IGameplayDeleteUserAchievementsListener::OnDeleteUserAchievementsFailure));
}

void GameplayZarnPbClient::GetUserTimePlayed(UserID user,
                                             std::shared_ptr<IGameplayGetUserTimePlayedListener> listener) {
  const std::string id = user.ToString();
  logger_.Debug("Performing a get user time played request: userID=%s", id.c_str());
  service::GetUserTimePlayedRequest request;
  request.set_user_id(user.GetValue());
  auto timePlayed = std::make_shared<zarn_1_92_2::TimeInterval>();
  auto callback = std::make_shared<RequestListener<IGameplayGetUserTimePlayedListener>>(
      "GetUserTimePlayedListener", loggerRoot_, registry_, std::move(listener),
      UserTexts<IGameplayGetUserTimePlayedListener>("get user time played", id));
  callback->read = [timePlayed](const std::string& content) {
    service::GetUserTimePlayedResponse response;
    // An absent time played reads as zero.
    return response.ParsePartialFromString(content) &&
           service::GetUserTimePlayedResponseSerializer::FromPb(response, *timePlayed);
  };
  callback->succeed = [user, timePlayed](auto& caller) {
    caller.CallListeners(&IGameplayGetUserTimePlayedListener::OnGetUserTimePlayedSuccess, user, *timePlayed);
  };
  callback->fail = [user](auto& caller, FailureReason reason) {
    caller.CallListeners(&IGameplayGetUserTimePlayedListener::OnGetUserTimePlayedFailure, user, reason);
  };
  Send(service::GET_USER_TIME_PLAYED_REQUEST, request.SerializeAsString(), callback);
}

void GameplayZarnPbClient::CreateLeaderboard(const std::string& key, const std::string& name,
                                             LeaderboardDefinition::SortMethod sortMethod,
                                             LeaderboardDefinition::DisplayType displayType,
                                             std::shared_ptr<IGameplayCreateLeaderboardListener> listener) {
  logger_.Debug("Performing a create leaderboard request: key=%s, name=%s, sortMethod=%u, displayType=%u", key.c_str(),
                name.c_str(), static_cast<unsigned>(sortMethod), static_cast<unsigned>(displayType));
  LeaderboardDefinition definition;
  definition.SetKey(key);
  definition.SetName(name);
  definition.SetSortMethod(sortMethod);
  definition.SetDisplayType(displayType);
  service::CreateLeaderboardRequest request;
  service::CreateLeaderboardRequestSerializer::ToPb(definition, request);
  auto created = std::make_shared<LeaderboardDefinitionID>();
  auto callback = std::make_shared<RequestListener<IGameplayCreateLeaderboardListener>>(
      "CreateLeaderboardListener", loggerRoot_, registry_, std::move(listener),
      RequestListener<IGameplayCreateLeaderboardListener>::Texts{
          "Succeeded to create leaderboard", "Failed to create leaderboard",
          "Failed to create leaderboard: invalid data", "Failed to create leaderboard"});
  callback->read = [created](const std::string& content) {
    service::CreateLeaderboardResponse response;
    if (!ParseGameplayContent(content, response)) return false;
    *created = LeaderboardDefinitionID(response.leaderboard_id());
    return true;
  };
  callback->succeed = [key, created](auto& caller) {
    caller.CallListeners(&IGameplayCreateLeaderboardListener::OnCreateLeaderboardSuccess, key, *created);
  };
  callback->fail = [key](auto& caller, FailureReason reason) {
    caller.CallListeners(&IGameplayCreateLeaderboardListener::OnCreateLeaderboardFailure, key, reason);
  };
  // Sort method and display type are left out when not given.
  Send(service::CREATE_LEADERBOARD_REQUEST, request.SerializePartialAsString(), callback);
}

namespace {

template <typename Listener>
std::shared_ptr<Listener> FillLeaderboardsListener(std::shared_ptr<Listener> callback) {
  auto leaderboards = std::make_shared<LeaderboardDefinitionMap>();
  callback->read = [leaderboards](const std::string& content) {
    service::GetLeaderboardsResponse response;
    return ParseGameplayContent(content, response) &&
           service::GetLeaderboardsResponseSerializer::FromPb(response, *leaderboards);
  };
  callback->succeed = [leaderboards](auto& caller) {
    caller.CallListeners(&IGameplayGetLeaderboardsListener::OnGetLeaderboardsSuccess, *leaderboards);
  };
  callback->fail = [](auto& caller, FailureReason reason) {
    caller.CallListeners(&IGameplayGetLeaderboardsListener::OnGetLeaderboardsFailure, reason);
  };
  return callback;
}

template <typename Listener>
std::shared_ptr<Listener> FillEntriesListener(std::shared_ptr<Listener> callback, LeaderboardDefinitionID leaderboard) {
  auto total = std::make_shared<std::uint32_t>(0);
  auto entries = std::make_shared<std::vector<LeaderboardEntry>>();
  callback->specialCodes[404] = {kNotFound, "Failed to get leaderboard entries: entries not found", false};
  callback->read = [total, entries](const std::string& content) {
    service::GetLeaderboardEntriesResponse response;
    return ParseGameplayContent(content, response) &&
           service::GetLeaderboardEntriesResponseSerializer::FromPb(response, *total, *entries);
  };
  callback->succeed = [leaderboard, total, entries](auto& caller) {
    caller.CallListeners(&IGameplayGetLeaderboardEntriesListener::OnGetLeaderboardEntriesSuccess, leaderboard, *total,
                         *entries);
  };
  callback->fail = [leaderboard](auto& caller, FailureReason reason) {
    caller.CallListeners(&IGameplayGetLeaderboardEntriesListener::OnGetLeaderboardEntriesFailure, leaderboard, reason);
  };
  return callback;
}

}  // namespace

void GameplayZarnPbClient::GetLeaderboards(std::shared_ptr<IGameplayGetLeaderboardsListener> listener) {
  logger_.Debug("Performing a get leaderboards request");
  using Listener = RequestListener<IGameplayGetLeaderboardsListener>;
  Send(service::GET_LEADERBOARDS_REQUEST, "",
       FillLeaderboardsListener(std::make_shared<Listener>(
           "GetLeaderboardsListener", loggerRoot_, registry_, std::move(listener),
           Listener::Texts{"Succeeded to get leaderboards", "Failed to get leaderboards",
                           "Failed to get leaderboards: invalid data", "Got an error on a get leaderboards request"})));
}

void GameplayZarnPbClient::GetLeaderboardsByKey(const std::set<std::string>& keys,
                                                std::shared_ptr<IGameplayGetLeaderboardsListener> listener) {
  logger_.Debug("Performing a get leaderboards by key request: keyCount=%llu",
                static_cast<unsigned long long>(keys.size()));
  service::GetLeaderboardsByKeyRequest request;
  service::GetLeaderboardsByKeyRequestSerializer::ToPb(keys, request);
  using Listener = RequestListener<IGameplayGetLeaderboardsListener>;
  Send(service::GET_LEADERBOARDS_BY_KEY_REQUEST, request.SerializeAsString(),
       FillLeaderboardsListener(std::make_shared<Listener>(
           "GetLeaderboardsListener", loggerRoot_, registry_, std::move(listener),
           Listener::Texts{"Succeeded to get leaderboards", "Failed to get leaderboards",
                           "Failed to get leaderboards: invalid data", "Got an error on a get leaderboards request"})));
}

namespace {
const GameplayZarnPbClient::RequestListener<IGameplayGetLeaderboardEntriesListener>::Texts kEntriesTexts{
    "Succeeded to get leaderboard entries", "Failed to get leaderboard entries",
    "Failed to get leaderboard entries: invalid data", "Failed to get leaderboard entries"};
}

void GameplayZarnPbClient::GetLeaderboardEntriesGlobal(
    LeaderboardDefinitionID leaderboard, std::uint32_t rangeStart, std::uint32_t rangeEnd,
    std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) {
  logger_.Debug("Performing a get leaderboard entries global request: leaderboardID=%s, rangeStart=%u, rangeEnd=%u",
                leaderboard.ToString().c_str(), rangeStart, rangeEnd);
  service::GetLeaderboardEntriesGlobalRequest request;
  request.set_leaderboard_id(leaderboard.GetValue());
  request.set_range_start(rangeStart);
  request.set_range_end(rangeEnd);
  using Listener = RequestListener<IGameplayGetLeaderboardEntriesListener>;
  Send(service::GET_LEADERBOARD_ENTRIES_GLOBAL_REQUEST, request.SerializeAsString(),
       FillEntriesListener(std::make_shared<Listener>("GetLeaderboardEntriesListener", loggerRoot_, registry_,
                                                      std::move(listener), kEntriesTexts),
                           leaderboard));
}

void GameplayZarnPbClient::GetLeaderboardEntriesAroundUser(
    LeaderboardDefinitionID leaderboard, UserID user, std::uint32_t countBefore, std::uint32_t countAfter,
    std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) {
  logger_.Debug(
      "Performing a get leaderboard entries around user request: leaderboardID=%s, userID=%s, countBefore=%u, "
      "countAfter=%u",
      leaderboard.ToString().c_str(), user.ToString().c_str(), countBefore, countAfter);
  service::GetLeaderboardEntriesAroundUserRequest request;
  request.set_leaderboard_id(leaderboard.GetValue());
  request.set_user_id(user.GetValue());
  request.set_count_before(countBefore);
  request.set_count_after(countAfter);
  using Listener = RequestListener<IGameplayGetLeaderboardEntriesListener>;
  Send(service::GET_LEADERBOARD_ENTRIES_AROUND_USER_REQUEST, request.SerializeAsString(),
       FillEntriesListener(std::make_shared<Listener>("GetLeaderboardEntriesListener", loggerRoot_, registry_,
                                                      std::move(listener), kEntriesTexts),
                           leaderboard));
}

void GameplayZarnPbClient::GetLeaderboardEntriesForUsers(
    LeaderboardDefinitionID leaderboard, const std::set<UserID>& users,
    std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) {
  logger_.Debug("Performing a get leaderboard entries for users request: leaderboardID=%s, userCount=%llu",
                leaderboard.ToString().c_str(), static_cast<unsigned long long>(users.size()));
  service::GetLeaderboardEntriesForUsersRequest request;
  request.set_leaderboard_id(leaderboard.GetValue());
  for (const auto& user : users) request.add_user_ids(user.GetValue());
  using Listener = RequestListener<IGameplayGetLeaderboardEntriesListener>;
  Send(service::GET_LEADERBOARD_ENTRIES_FOR_USERS_REQUEST, request.SerializeAsString(),
       FillEntriesListener(std::make_shared<Listener>("GetLeaderboardEntriesListener", loggerRoot_, registry_,
                                                      std::move(listener), kEntriesTexts),
                           leaderboard));
}

void GameplayZarnPbClient::SetLeaderboardScore(LeaderboardDefinitionID leaderboard, std::int32_t score,
                                               const std::string& details, bool forceUpdate,
                                               std::shared_ptr<IGameplaySetLeaderboardScoreListener> listener) {
  logger_.Debug("Performing a set leaderboard score: leaderboardID=%s, score=%d, detailsSize=%llu, forceUpdate=%d",
                leaderboard.ToString().c_str(), score, static_cast<unsigned long long>(details.size()),
                forceUpdate ? 1 : 0);
  service::SetLeaderboardScoreRequest request;
  request.set_leaderboard_id(leaderboard.GetValue());
  request.set_score(score);
  request.set_force_update(forceUpdate);
  if (!details.empty()) request.set_details(details);
  using Listener = RequestListener<IGameplaySetLeaderboardScoreListener>;
  auto callback = std::make_shared<Listener>(
      "SetLeaderboardScoreListener", loggerRoot_, registry_, std::move(listener),
      Listener::Texts{"Succeeded to set leaderboard score", "Failed to set leaderboard score",
                      "Failed to set leaderboard score: invalid data", "Failed to set leaderboard score"});
  callback->specialCodes[409] = {kNoImprovement, "Failed to set leaderboard score: no improvement in score", true};
  auto answer = std::make_shared<service::SetLeaderboardScoreResponse>();
  callback->read = [answer](const std::string& content) {
    return ParseGameplayContent(content, *answer) && answer->new_rank() != 0;
  };
  callback->succeed = [leaderboard, answer](auto& caller) {
    caller.CallListeners(&IGameplaySetLeaderboardScoreListener::OnSetLeaderboardScoreSuccess, leaderboard,
                         answer->score(), answer->old_rank(), answer->new_rank(),
                         answer->leaderboard_entry_total_count());
  };
  callback->fail = [leaderboard, score](auto& caller, FailureReason reason) {
    caller.CallListeners(&IGameplaySetLeaderboardScoreListener::OnSetLeaderboardScoreFailure, leaderboard, score,
                         reason);
  };
  Send(service::SET_LEADERBOARD_SCORE_REQUEST, request.SerializeAsString(), callback);
}

}  // namespace tavrel::peer
