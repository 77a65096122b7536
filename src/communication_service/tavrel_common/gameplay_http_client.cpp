#include "communication_service/tavrel_common/gameplay_http_client.h"

#include <json/value.h>
#include <json/writer.h>

#include <tuple>

#include "communication_service/tavrel_common/backend_response_listener.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/encoding/base64_encoder.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/string.h"

namespace tavrel::common {

namespace internals {

constexpr zarn::FailureReason kGeneralFailure = zarn::FailureReason::GENERAL_FAILURE;

// Every response listener of the client names its logger after the client.
template <typename Interface>
class GameplayResponseListener : public BackendResponseListener<Interface> {
public:
  GameplayResponseListener(const std::string& className, std::shared_ptr<zarn::ILoggerRoot> root,
                           std::shared_ptr<zarn::GenericListenerRegistry> registry, std::shared_ptr<Interface> listener)
      : BackendResponseListener<Interface>("GameplayHttpClient::" + className, std::move(root), std::move(registry),
                                           std::move(listener)) {}
};

struct StatusTexts {
  const char* success;
  const char* failure;
  const char* error;
};

// Requests whose reply is judged by its status alone: 2xx is a success.
template <typename Interface, typename... Ids>
class StatusResponseListener : public GameplayResponseListener<Interface> {
public:
  using Success = void (Interface::*)(const Ids&...);
  using Failure = void (Interface::*)(const Ids&..., zarn::FailureReason);

  StatusResponseListener(const std::string& className, std::shared_ptr<zarn::ILoggerRoot> root,
                         std::shared_ptr<zarn::GenericListenerRegistry> registry, std::shared_ptr<Interface> listener,
                         StatusTexts texts, Success success, Failure failure, Ids... ids)
      : GameplayResponseListener<Interface>(className, std::move(root), std::move(registry), std::move(listener)),
        texts_(texts),
        success_(success),
        failure_(failure),
        ids_(std::move(ids)...) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    if (!response.IsSuccess()) {
      this->logger_.Warning("%s", texts_.failure);
      return Fail();
    }
    this->logger_.Debug("%s", texts_.success);
    std::apply([this](const Ids&... ids) { this->caller_.CallListeners(success_, ids...); }, ids_);
  }

  void OnError(const zarn::HttpRequest&) override {
    this->logger_.Error("%s", texts_.error);
    Fail();
  }

private:
  void Fail() {
    std::apply([this](const Ids&... ids) { this->caller_.CallListeners(failure_, ids..., kGeneralFailure); }, ids_);
  }

  StatusTexts texts_;
  Success success_;
  Failure failure_;
  std::tuple<Ids...> ids_;
};

std::string CompactJson(const Json::Value& value, unsigned precision) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["precision"] = precision;
  return Json::writeString(writer, value);
}

}  // namespace internals

using internals::GameplayResponseListener;
using internals::kGeneralFailure;
using internals::StatusResponseListener;

class GameplayHttpClient::GetUserStatsListener : public GameplayResponseListener<IGameplayGetUserStatsListener> {
public:
  GetUserStatsListener(std::shared_ptr<zarn::ILoggerRoot> root, std::shared_ptr<zarn::GenericListenerRegistry> registry,
                       std::shared_ptr<IGameplayGetUserStatsListener> listener, const UserID& userId)
      : GameplayResponseListener("GetUserStatsListener", std::move(root), std::move(registry), std::move(listener)),
        userId_(userId) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    const std::string user = userId_.ToString();
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get user stats: invalid response code of %u; userID=%s", response.GetResponseCode(),
                      user.c_str());
      return Fail();
    }
    stats_ = std::make_shared<UserStatMap>();
    if (!ReadReply(response, [this](zarn::JsonObject& reply) {
          zarn::JsonArray items;
          return reply.Get("items", items, true) && UserStatsJsonConverter::Convert(items, *stats_);
        })) {
      logger_.Warning("Failed to get user stats: invalid data; userID=%s", user.c_str());
      return Fail();
    }
    logger_.Debug("Succeeded to get user stats: userID=%s", user.c_str());
    caller_.CallListeners(&IGameplayGetUserStatsListener::OnGetUserStatsSuccess, userId_, stats_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Got an error on a get user stats request: userID=%s", userId_.ToString().c_str());
    Fail();
  }

private:
  void Fail() {
    caller_.CallListeners(&IGameplayGetUserStatsListener::OnGetUserStatsFailure, userId_, kGeneralFailure);
  }

  UserID userId_;
  SharedUserStatMap stats_;
};

class GameplayHttpClient::UpdateUserStatListener
    : public StatusResponseListener<IGameplayUpdateUserStatListener, UserStatID> {
public:
  UpdateUserStatListener(std::shared_ptr<zarn::ILoggerRoot> root,
                         std::shared_ptr<zarn::GenericListenerRegistry> registry,
                         std::shared_ptr<IGameplayUpdateUserStatListener> listener, const UserStatID& statId)
      : StatusResponseListener("UpdateUserStatListener", std::move(root), std::move(registry), std::move(listener),
                               {"Succeeded to update user stat", "Failed to update user stat",
                                "Got an error on an update user stat request"},
                               &IGameplayUpdateUserStatListener::OnUpdateUserStatSuccess,
                               &IGameplayUpdateUserStatListener::OnUpdateUserStatFailure, statId) {}
};

class GameplayHttpClient::DeleteUserStatsListener : public StatusResponseListener<IGameplayDeleteUserStatsListener> {
public:
  DeleteUserStatsListener(std::shared_ptr<zarn::ILoggerRoot> root,
                          std::shared_ptr<zarn::GenericListenerRegistry> registry,
                          std::shared_ptr<IGameplayDeleteUserStatsListener> listener)
      : StatusResponseListener("DeleteUserStatsListener", std::move(root), std::move(registry), std::move(listener),
                               {"Succeeded to delete user stats", "Failed to delete user stats",
                                "Got an error on a delete user stats request"},
                               &IGameplayDeleteUserStatsListener::OnDeleteUserStatsSuccess,
                               &IGameplayDeleteUserStatsListener::OnDeleteUserStatsFailure) {}
};

class GameplayHttpClient::GetGlobalStatsListener : public GameplayResponseListener<IGameplayGetGlobalStatsListener> {
public:
  GetGlobalStatsListener(std::shared_ptr<zarn::ILoggerRoot> root,
                         std::shared_ptr<zarn::GenericListenerRegistry> registry,
                         std::shared_ptr<IGameplayGetGlobalStatsListener> listener)
      : GameplayResponseListener("GetGlobalStatsListener", std::move(root), std::move(registry), std::move(listener)) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get global stats: invalid response code of %u", response.GetResponseCode());
      return Fail();
    }
    if (!ReadReply(response, [this](zarn::JsonObject& reply) {
          zarn::JsonArray items;
          return reply.Get("items", items, true) && GlobalStatsJsonConverter::Convert(items, stats_);
        })) {
      logger_.Warning("Failed to get global stats: invalid data");
      return Fail();
    }
    logger_.Debug("Succeeded to get global stats");
    caller_.CallListeners(&IGameplayGetGlobalStatsListener::OnGetGlobalStatsSuccess, stats_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Got an error on a get global stats request");
    Fail();
  }

private:
  void Fail() { caller_.CallListeners(&IGameplayGetGlobalStatsListener::OnGetGlobalStatsFailure, kGeneralFailure); }

  GlobalStatMap stats_;
};

class GameplayHttpClient::GetUserAchievementsListener
    : public GameplayResponseListener<IGameplayGetUserAchievementsListener> {
public:
  GetUserAchievementsListener(std::shared_ptr<zarn::ILoggerRoot> root,
                              std::shared_ptr<zarn::GenericListenerRegistry> registry,
                              std::shared_ptr<IGameplayGetUserAchievementsListener> listener, const UserID& userId,
                              std::string language)
      : GameplayResponseListener("GetUserAchievementsListener", std::move(root), std::move(registry),
                                 std::move(listener)),
        userId_(userId),
        language_(std::move(language)) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    const std::string user = userId_.ToString();
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get user achievements: invalid response code of %u; userID=%s",
                      response.GetResponseCode(), user.c_str());
      return Fail();
    }
    achievements_ = std::make_shared<UserAchievementsResponse>();
    if (!ReadReply(response, [this](zarn::JsonObject& reply) {
          return GetUserAchievementsResponseJsonConverter::Convert(reply, achievements_);
        })) {
      logger_.Warning("Failed to get user achievements: invalid data; userID=%s", user.c_str());
      return Fail();
    }
    achievements_->SetLanguage(language_);
    logger_.Debug("Succeeded to get user achievements: userID=%s", user.c_str());
    caller_.CallListeners(&IGameplayGetUserAchievementsListener::OnGetUserAchievementsSuccess, userId_, achievements_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Got an error on a get user achievements request: userID=%s", userId_.ToString().c_str());
    Fail();
  }

private:
  void Fail() {
    caller_.CallListeners(&IGameplayGetUserAchievementsListener::OnGetUserAchievementsFailure, userId_,
                          kGeneralFailure);
  }

  UserID userId_;
  std::string language_;
  std::shared_ptr<UserAchievementsResponse> achievements_;
};

class GameplayHttpClient::UnlockUserAchievementListener
    : public StatusResponseListener<IGameplayUnlockUserAchievementListener, UserAchievementID> {
public:
  UnlockUserAchievementListener(std::shared_ptr<zarn::ILoggerRoot> root,
                                std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                std::shared_ptr<IGameplayUnlockUserAchievementListener> listener,
                                const UserAchievementID& achievementId)
      : StatusResponseListener("UnlockUserAchievementListener", std::move(root), std::move(registry),
                               std::move(listener),
                               {"Succeeded to unlock user achievement", "Failed to unlock user achievement",
                                "Got an error on an unlock user achievement request"},
                               &IGameplayUnlockUserAchievementListener::OnUnlockUserAchievementSuccess,
                               &IGameplayUnlockUserAchievementListener::OnUnlockUserAchievementFailure, achievementId) {
  }
};

class GameplayHttpClient::ClearUserAchievementListener
    : public StatusResponseListener<IGameplayClearUserAchievementListener, UserAchievementID> {
public:
  ClearUserAchievementListener(std::shared_ptr<zarn::ILoggerRoot> root,
                               std::shared_ptr<zarn::GenericListenerRegistry> registry,
                               std::shared_ptr<IGameplayClearUserAchievementListener> listener,
                               const UserAchievementID& achievementId)
      : StatusResponseListener("ClearUserAchievementListener", std::move(root), std::move(registry),
                               std::move(listener),
                               {"Succeeded to clear user achievement", "Failed to clear user achievement",
                                "Got an error on a clear user achievement request"},
                               &IGameplayClearUserAchievementListener::OnClearUserAchievementSuccess,
                               &IGameplayClearUserAchievementListener::OnClearUserAchievementFailure, achievementId) {}
};

class GameplayHttpClient::DeleteUserAchievementsListener
    : public StatusResponseListener<IGameplayDeleteUserAchievementsListener> {
public:
  DeleteUserAchievementsListener(std::shared_ptr<zarn::ILoggerRoot> root,
                                 std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                 std::shared_ptr<IGameplayDeleteUserAchievementsListener> listener)
      : StatusResponseListener("DeleteUserAchievementsListener", std::move(root), std::move(registry),
                               std::move(listener),
                               {"Succeeded to delete user achievements", "Failed to delete user achievements",
                                "Got an error on a delete user achievements request"},
                               &IGameplayDeleteUserAchievementsListener::OnDeleteUserAchievementsSuccess,
                               &IGameplayDeleteUserAchievementsListener::OnDeleteUserAchievementsFailure) {}
};

class GameplayHttpClient::GetUserTimePlayedListener
    : public GameplayResponseListener<IGameplayGetUserTimePlayedListener> {
public:
  GetUserTimePlayedListener(std::shared_ptr<zarn::ILoggerRoot> root,
                            std::shared_ptr<zarn::GenericListenerRegistry> registry,
                            std::shared_ptr<IGameplayGetUserTimePlayedListener> listener, const UserID& userId)
      : GameplayResponseListener("GetUserTimePlayedListener", std::move(root), std::move(registry),
                                 std::move(listener)),
        userId_(userId) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    const std::string user = userId_.ToString();
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get time played: invalid response code of %u; userID=%s", response.GetResponseCode(),
                      user.c_str());
      return Fail();
    }
    std::uint32_t seconds = 0;
    if (!ReadReply(response, [&seconds](zarn::JsonObject& reply) { return reply.Get("time_sum", seconds, true); })) {
      logger_.Warning("Failed to get time played: invalid data; userID=%s", user.c_str());
      return Fail();
    }
    timePlayed_ = zarn::TimeInterval(
        seconds * static_cast<std::uint64_t>(zarn::TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND));
    logger_.Debug("Succeeded to get user time played: userID=%s", user.c_str());
    caller_.CallListeners(&IGameplayGetUserTimePlayedListener::OnGetUserTimePlayedSuccess, userId_, timePlayed_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Got an error on a get time played request");
    Fail();
  }

private:
  void Fail() {
    caller_.CallListeners(&IGameplayGetUserTimePlayedListener::OnGetUserTimePlayedFailure, userId_, kGeneralFailure);
  }

  UserID userId_;
  zarn::TimeInterval timePlayed_;
};

class GameplayHttpClient::CreateLeaderboardListener
    : public GameplayResponseListener<IGameplayCreateLeaderboardListener> {
public:
  CreateLeaderboardListener(std::shared_ptr<zarn::ILoggerRoot> root,
                            std::shared_ptr<zarn::GenericListenerRegistry> registry,
                            std::shared_ptr<IGameplayCreateLeaderboardListener> listener, std::string key)
      : GameplayResponseListener("CreateLeaderboardListener", std::move(root), std::move(registry),
                                 std::move(listener)),
        key_(std::move(key)) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to create leaderboard");
      return Fail();
    }
    if (!ReadReply(response, [this](zarn::JsonObject& reply) {
          return reply.Get("id", leaderboardId_, &LeaderboardDefinitionID::Parse, true);
        })) {
      logger_.Warning("Failed to create leaderboard: invalid data");
      return Fail();
    }
    logger_.Debug("Succeeded to create leaderboard");
    caller_.CallListeners(&IGameplayCreateLeaderboardListener::OnCreateLeaderboardSuccess, key_, leaderboardId_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Failed to create leaderboard");
    Fail();
  }

private:
  void Fail() {
    caller_.CallListeners(&IGameplayCreateLeaderboardListener::OnCreateLeaderboardFailure, key_, kGeneralFailure);
  }

  std::string key_;
  LeaderboardDefinitionID leaderboardId_;
};

class GameplayHttpClient::GetLeaderboardsListener : public GameplayResponseListener<IGameplayGetLeaderboardsListener> {
public:
  GetLeaderboardsListener(std::shared_ptr<zarn::ILoggerRoot> root,
                          std::shared_ptr<zarn::GenericListenerRegistry> registry,
                          std::shared_ptr<IGameplayGetLeaderboardsListener> listener)
      : GameplayResponseListener("GetLeaderboardsListener", std::move(root), std::move(registry), std::move(listener)) {
  }

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get leaderboards");
      return Fail();
    }
    if (!ReadReply(response, [this](zarn::JsonObject& reply) {
          zarn::JsonArray items;
          return reply.Get("items", items, true) && LeaderboardDefinitionsJsonConverter::Convert(items, leaderboards_);
        })) {
      logger_.Warning("Failed to get leaderboards: invalid data");
      return Fail();
    }
    logger_.Debug("Succeeded to get leaderboards");
    caller_.CallListeners(&IGameplayGetLeaderboardsListener::OnGetLeaderboardsSuccess, leaderboards_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Got an error on a get leaderboards request");
    Fail();
  }

private:
  void Fail() { caller_.CallListeners(&IGameplayGetLeaderboardsListener::OnGetLeaderboardsFailure, kGeneralFailure); }

  LeaderboardDefinitionMap leaderboards_;
};

class GameplayHttpClient::GetLeaderboardEntriesListener
    : public GameplayResponseListener<IGameplayGetLeaderboardEntriesListener> {
public:
  GetLeaderboardEntriesListener(std::shared_ptr<zarn::ILoggerRoot> root,
                                std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener,
                                const LeaderboardDefinitionID& leaderboardId)
      : GameplayResponseListener("GetLeaderboardEntriesListener", std::move(root), std::move(registry),
                                 std::move(listener)),
        leaderboardId_(leaderboardId) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    if (response.GetResponseCode() == 404) {
      logger_.Warning("Failed to get leaderboard entries: entries not found");
      return Fail(zarn::FailureReason::NOT_FOUND);
    }
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get leaderboard entries");
      return Fail(kGeneralFailure);
    }
    if (!ReadReply(response, [this](zarn::JsonObject& reply) {
          zarn::JsonArray items;
          return reply.Get("leaderboard_entry_total_count", totalCount_, true) && reply.Get("items", items, true) &&
                 LeaderboardEntriesJsonConverter::Convert(items, entries_);
        })) {
      logger_.Warning("Failed to get leaderboard entries: invalid data");
      return Fail(kGeneralFailure);
    }
    logger_.Debug("Succeeded to get leaderboard entries");
    caller_.CallListeners(&IGameplayGetLeaderboardEntriesListener::OnGetLeaderboardEntriesSuccess, leaderboardId_,
                          totalCount_, entries_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Failed to get leaderboard entries");
    Fail(kGeneralFailure);
  }

private:
  void Fail(zarn::FailureReason reason) {
    caller_.CallListeners(&IGameplayGetLeaderboardEntriesListener::OnGetLeaderboardEntriesFailure, leaderboardId_,
                          reason);
  }

  LeaderboardDefinitionID leaderboardId_;
  std::uint32_t totalCount_ = 0;
  LeaderboardEntries entries_;
};

class GameplayHttpClient::SetLeaderboardScoreListener
    : public GameplayResponseListener<IGameplaySetLeaderboardScoreListener> {
public:
  SetLeaderboardScoreListener(std::shared_ptr<zarn::ILoggerRoot> root,
                              std::shared_ptr<zarn::GenericListenerRegistry> registry,
                              std::shared_ptr<IGameplaySetLeaderboardScoreListener> listener,
                              const LeaderboardDefinitionID& leaderboardId, std::int32_t score)
      : GameplayResponseListener("SetLeaderboardScoreListener", std::move(root), std::move(registry),
                                 std::move(listener)),
        leaderboardId_(leaderboardId),
        score_(score) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    if (response.GetResponseCode() == 409) {
      logger_.Debug("Failed to set leaderboard score: no improvement in score");
      return Fail(zarn::FailureReason::PRECONDITION_FAILED);
    }
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to set leaderboard score");
      return Fail(kGeneralFailure);
    }
    if (!ReadReply(response, [this](zarn::JsonObject& reply) {
          return reply.Get("old_rank", oldRank_, true) && reply.Get("new_rank", newRank_, true) &&
                 reply.Get("leaderboard_entry_total_count", totalCount_, true);
        })) {
      logger_.Warning("Failed to set leaderboard score: invalid data");
      return Fail(kGeneralFailure);
    }
    logger_.Debug("Succeeded to set leaderboard score");
    caller_.CallListeners(&IGameplaySetLeaderboardScoreListener::OnSetLeaderboardScoreSuccess, leaderboardId_, score_,
                          oldRank_, newRank_, totalCount_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Failed to set leaderboard score");
    Fail(kGeneralFailure);
  }

private:
  void Fail(zarn::FailureReason reason) {
    caller_.CallListeners(&IGameplaySetLeaderboardScoreListener::OnSetLeaderboardScoreFailure, leaderboardId_, score_,
                          reason);
  }

  LeaderboardDefinitionID leaderboardId_;
  std::int32_t score_;
  std::uint32_t oldRank_ = 0;
  std::uint32_t newRank_ = 0;
  std::uint32_t totalCount_ = 0;
};

GameplayHttpClient::GameplayHttpClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                       std::shared_ptr<zarn::IHttpClient> httpClient,
                                       const zarn::ServiceEndpoint& endpoint,
                                       std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                       std::shared_ptr<IUserIdentityProvider> userIdentityProvider,
                                       std::string clientId, std::string language)
    : logger_("GameplayHttpClient", std::move(loggerRoot)),
      httpClient_(std::move(httpClient)),
      endpoint_(endpoint),
      registry_(std::move(registry)),
      userIdentityProvider_(std::move(userIdentityProvider)),
      clientId_(std::move(clientId)),
      language_(std::move(language)) {}

zarn::ResourceStringBuilder GameplayHttpClient::ClientResource() const {
  zarn::ResourceStringBuilder resource;
  resource.AddPart("clients").AddPart(clientId_);
  return resource;
}

// The writes always name the signed-in user, taken afresh at each call.
zarn::ResourceStringBuilder GameplayHttpClient::MyResource() const {
  auto resource = ClientResource();
  resource.AddPart("users").AddPart(userIdentityProvider_->GetUserIdentity().ToString());
  return resource;
}

void GameplayHttpClient::SendRequest(zarn::HttpRequest& request,
                                     std::shared_ptr<zarn::IHttpClient::IResponseListener> listener) {
  internals::SendJsonRequest(*httpClient_, endpoint_, request, std::move(listener));
}

namespace {

zarn::HttpRequest MakeGameplayRequest(zarn::HttpMethod method, const zarn::ResourceStringBuilder& resource,
                                      bool resend = true) {
  zarn::HttpRequest request;
  request.SetMethod(method);
  if (!resend) request.SetRetryMode(zarn::HttpRequest::RetryMode::NO_RESEND);
  request.SetResource(resource);
  return request;
}

}  // namespace

void GameplayHttpClient::GetUserStats(const UserID& userId, std::shared_ptr<IGameplayGetUserStatsListener> listener) {
  logger_.Debug("Performing a get user stats request: userID=%s", userId.ToString().c_str());
  auto request = MakeGameplayRequest(zarn::HttpMethod::GET,
                                     ClientResource().AddPart("users").AddPart(userId.ToString()).AddPart("stats"));
  SendRequest(request, std::make_shared<GetUserStatsListener>(logger_.GetLoggerRoot(), registry_, listener, userId));
}

void GameplayHttpClient::UpdateUserStat(const UserStatID& statId, std::int32_t value,
                                        std::shared_ptr<IGameplayUpdateUserStatListener> listener) {
  logger_.Debug("Performing an update user stat request: statID=%s, value=%d", statId.ToString().c_str(), value);
  auto request =
      MakeGameplayRequest(zarn::HttpMethod::POST, MyResource().AddPart("stats").AddPart(statId.ToString()), false);
  zarn::JsonObject body;
  body.GetRawValue()["value"] = value;
  request.SetContent(body.ToString());
  SendRequest(request, std::make_shared<UpdateUserStatListener>(logger_.GetLoggerRoot(), registry_, listener, statId));
}

void GameplayHttpClient::UpdateUserStat(const UserStatID& statId, float value,
                                        std::shared_ptr<IGameplayUpdateUserStatListener> listener) {
  logger_.Debug("Performing an update user stat request: statID=%s, value=%f", statId.ToString().c_str(),
                static_cast<double>(value));
  auto request =
      MakeGameplayRequest(zarn::HttpMethod::POST, MyResource().AddPart("stats").AddPart(statId.ToString()), false);
  Json::Value body(Json::objectValue);
  body["value"] = static_cast<double>(value);
  request.SetContent(internals::CompactJson(body, 9));
  SendRequest(request, std::make_shared<UpdateUserStatListener>(logger_.GetLoggerRoot(), registry_, listener, statId));
}

void GameplayHttpClient::DeleteUserStats(std::shared_ptr<IGameplayDeleteUserStatsListener> listener) {
  logger_.Debug("Performing a delete user stats request");
  auto request = MakeGameplayRequest(zarn::HttpMethod::DELETE, MyResource().AddPart("stats"));
  SendRequest(request, std::make_shared<DeleteUserStatsListener>(logger_.GetLoggerRoot(), registry_, listener));
}

void GameplayHttpClient::GetGlobalStats(std::uint32_t days, std::shared_ptr<IGameplayGetGlobalStatsListener> listener) {
  logger_.Debug("Performing a get global stats request: days=%u", days);
  auto request = MakeGameplayRequest(zarn::HttpMethod::GET, ClientResource().AddPart("global_stats"));
  SendRequest(request, std::make_shared<GetGlobalStatsListener>(logger_.GetLoggerRoot(), registry_, listener));
}

void GameplayHttpClient::GetUserAchievements(const UserID& userId,
                                             std::shared_ptr<IGameplayGetUserAchievementsListener> listener) {
  logger_.Debug("Performing a get user achievements request: userID=%s, language=%s", userId.ToString().c_str(),
                language_.c_str());
  auto request = MakeGameplayRequest(
      zarn::HttpMethod::GET, ClientResource().AddPart("users").AddPart(userId.ToString()).AddPart("achievements"));
  request.GetHeaders().add("X-Zarn-Lc", language_);
  SendRequest(request, std::make_shared<GetUserAchievementsListener>(logger_.GetLoggerRoot(), registry_, listener,
                                                                     userId, language_));
}

void GameplayHttpClient::UnlockUserAchievement(const UserAchievementID& achievementId, const zarn::Time& unlockTime,
                                               std::shared_ptr<IGameplayUnlockUserAchievementListener> listener) {
  const std::string time = unlockTime.ToISO8601String();
  logger_.Debug("Performing an unlock user achievement request: achievementID=%s, time=%s",
                achievementId.ToString().c_str(), time.c_str());
  auto request = MakeGameplayRequest(zarn::HttpMethod::POST,
                                     MyResource().AddPart("achievements").AddPart(achievementId.ToString()), false);
  zarn::JsonObject body;
  body.GetRawValue()["date_unlocked"] = time;
  request.SetContent(body.ToString());
  SendRequest(request, std::make_shared<UnlockUserAchievementListener>(logger_.GetLoggerRoot(), registry_, listener,
                                                                       achievementId));
}

void GameplayHttpClient::ClearUserAchievement(const UserAchievementID& achievementId,
                                              std::shared_ptr<IGameplayClearUserAchievementListener> listener) {
  logger_.Debug("Performing a clear user achievement request: achievementID=%s", achievementId.ToString().c_str());
  auto request = MakeGameplayRequest(zarn::HttpMethod::POST,
                                     MyResource().AddPart("achievements").AddPart(achievementId.ToString()), false);
  zarn::JsonObject body;
  body.GetRawValue()["date_unlocked"] = Json::Value(Json::nullValue);
  request.SetContent(body.ToString());
  SendRequest(request, std::make_shared<ClearUserAchievementListener>(logger_.GetLoggerRoot(), registry_, listener,
                                                                      achievementId));
}

void GameplayHttpClient::DeleteUserAchievements(std::shared_ptr<IGameplayDeleteUserAchievementsListener> listener) {
  logger_.Debug("Performing a delete user achievements request");
  auto request = MakeGameplayRequest(zarn::HttpMethod::DELETE, MyResource().AddPart("achievements"));
  SendRequest(request, std::make_shared<DeleteUserAchievementsListener>(logger_.GetLoggerRoot(), registry_, listener));
}

void GameplayHttpClient::GetUserTimePlayed(const UserID& userId,
                                           std::shared_ptr<IGameplayGetUserTimePlayedListener> listener) {
  logger_.Debug("Performing a get user time played request: userID=%s", userId.ToString().c_str());
  auto request = MakeGameplayRequest(zarn::HttpMethod::GET,
                                     ClientResource().AddPart("users").AddPart(userId.ToString()).AddPart("sessions"));
  SendRequest(request,
              std::make_shared<GetUserTimePlayedListener>(logger_.GetLoggerRoot(), registry_, listener, userId));
}

void GameplayHttpClient::CreateLeaderboard(const std::string& key, const std::string& name,
                                           LeaderboardDefinition::SortMethod sortMethod,
                                           LeaderboardDefinition::DisplayType displayType,
                                           std::shared_ptr<IGameplayCreateLeaderboardListener> listener) {
  logger_.Debug("Performing a create leaderboard request: key=%s, name=%s, sortMethod=%d, displayType=%d", key.c_str(),
                name.c_str(), static_cast<int>(sortMethod), static_cast<int>(displayType));
  auto request = MakeGameplayRequest(zarn::HttpMethod::POST, ClientResource().AddPart("leaderboards"));
  LeaderboardDefinition definition;
  definition.SetKey(key);
  definition.SetName(name);
  definition.SetSortMethod(sortMethod);
  definition.SetDisplayType(displayType);
  zarn::JsonObject body;
  LeaderboardDefinitionJsonConverter::Convert(definition, body);
  request.SetContent(body.ToString());
  SendRequest(request, std::make_shared<CreateLeaderboardListener>(logger_.GetLoggerRoot(), registry_, listener, key));
}

void GameplayHttpClient::GetLeaderboards(std::shared_ptr<IGameplayGetLeaderboardsListener> listener) {
  logger_.Debug("Performing a get leaderboards request");
  auto request = MakeGameplayRequest(zarn::HttpMethod::GET, ClientResource().AddPart("leaderboards"));
  SendRequest(request, std::make_shared<GetLeaderboardsListener>(logger_.GetLoggerRoot(), registry_, listener));
}

void GameplayHttpClient::GetLeaderboardsByKey(const std::set<std::string>& keys,
                                              std::shared_ptr<IGameplayGetLeaderboardsListener> listener) {
  logger_.Debug("Performing a get leaderboards by key request: keyCount=%llu",
                static_cast<unsigned long long>(keys.size()));
  auto request = MakeGameplayRequest(zarn::HttpMethod::GET, ClientResource().AddPart("leaderboards"));
  request.GetParams().add("keys", zarn::String::Join(keys, ","));
  SendRequest(request, std::make_shared<GetLeaderboardsListener>(logger_.GetLoggerRoot(), registry_, listener));
}

void GameplayHttpClient::GetLeaderboardEntriesGlobal(const LeaderboardDefinitionID& leaderboardId,
                                                     std::uint32_t rangeStart, std::uint32_t rangeEnd,
                                                     std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) {
  logger_.Debug("Performing a get leaderboard entries global request: leaderboardID=%s, rangeStart=%u, rangeEnd=%u",
                leaderboardId.ToString().c_str(), rangeStart, rangeEnd);
  auto request = MakeGameplayRequest(
      zarn::HttpMethod::GET,
      ClientResource().AddPart("leaderboards").AddPart(leaderboardId.ToString()).AddPart("entries"));
  request.GetParams().add("range_start", std::to_string(rangeStart));
  request.GetParams().add("range_end", std::to_string(rangeEnd));
  SendRequest(request, std::make_shared<GetLeaderboardEntriesListener>(logger_.GetLoggerRoot(), registry_, listener,
                                                                       leaderboardId));
}

void GameplayHttpClient::GetLeaderboardEntriesAroundUser(
    const LeaderboardDefinitionID& leaderboardId, const UserID& userId, std::uint32_t countBefore,
    std::uint32_t countAfter, std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) {
  logger_.Debug(
      "Performing a get leaderboard entries around user request: leaderboardID=%s, userID=%s, countBefore=%u, "
      "countAfter=%u",
      leaderboardId.ToString().c_str(), userId.ToString().c_str(), countBefore, countAfter);
  auto request = MakeGameplayRequest(
      zarn::HttpMethod::GET,
      ClientResource().AddPart("leaderboards").AddPart(leaderboardId.ToString()).AddPart("entries"));
  request.GetParams().add("user", userId.ToString());
  request.GetParams().add("count_before", std::to_string(countBefore));
  request.GetParams().add("count_after", std::to_string(countAfter));
  SendRequest(request, std::make_shared<GetLeaderboardEntriesListener>(logger_.GetLoggerRoot(), registry_, listener,
                                                                       leaderboardId));
}

void GameplayHttpClient::GetLeaderboardEntriesForUsers(
    const LeaderboardDefinitionID& leaderboardId, const std::set<UserID>& userIds,
    std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) {
  logger_.Debug("Performing a get leaderboard entries for users request: leaderboardID=%s, userCount=%llu",
                leaderboardId.ToString().c_str(), static_cast<unsigned long long>(userIds.size()));
  auto request = MakeGameplayRequest(
      zarn::HttpMethod::GET,
      ClientResource().AddPart("leaderboards").AddPart(leaderboardId.ToString()).AddPart("entries"));
  request.GetParams().add("users", zarn::String::Join(userIds, ","));
  SendRequest(request, std::make_shared<GetLeaderboardEntriesListener>(logger_.GetLoggerRoot(), registry_, listener,
                                                                       leaderboardId));
}

void GameplayHttpClient::SetLeaderboardScore(const LeaderboardDefinitionID& leaderboardId, std::int32_t score,
                                             const std::string& details, bool forceUpdate,
                                             std::shared_ptr<IGameplaySetLeaderboardScoreListener> listener) {
  logger_.Debug("Performing a set leaderboard score: leaderboardID=%s, score=%d, detailsSize=%llu, forceUpdate=%d",
                leaderboardId.ToString().c_str(), score, static_cast<unsigned long long>(details.size()),
                forceUpdate ? 1 : 0);
  auto request = MakeGameplayRequest(zarn::HttpMethod::POST,
                                     MyResource().AddPart("leaderboards").AddPart(leaderboardId.ToString()), false);
  zarn::JsonObject body;
  body.GetRawValue()["score"] = score;
  if (!details.empty()) body.GetRawValue()["details"] = zarn::UrlSafeBase64Encoder::Encode(details);
  if (forceUpdate) body.GetRawValue()["force"] = true;
  request.SetContent(body.ToString());
  SendRequest(request, std::make_shared<SetLeaderboardScoreListener>(logger_.GetLoggerRoot(), registry_, listener,
                                                                     leaderboardId, score));
}

}  // namespace tavrel::common
