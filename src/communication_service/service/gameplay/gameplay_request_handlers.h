#pragma once
// The gameplay requests of a game's session (sort 1): statistics, achievements, time played and
// leaderboards. Each handler parses its request, calls the session's gameplay logic manager with
// a listener of its own and answers when the listener is called: 200 with the body, or the code
// of the failure (400 invalid, 404 not found, 409 no better score, 500 anything else). A body
// that does not parse is answered 400 after "Failed to parse %s".
//
//   registry.RegisterMessageHandler(std::make_shared<ZarnPbUnlockUserAchievementHandler>(root, session, enabled));
//
// The cached-achievements handler serves every session: it reads the named game's local
// "gameplay.db" of the desktop user directly. Main thread only.

#include <memory>

#include "communication_service/service/zarn_pb_request_handlers.h"
#include "communication_service/tavrel_common/zarn_pb_message_handler_registry.h"

namespace tavrel::common {
class BaseZarnPbSession;
}

namespace tavrel::communication_service {

#define TAVREL_GAMEPLAY_HANDLER(Name)                                                \
  class Name : public ZarnPbSessionMessageHandler {                                  \
  public:                                                                            \
    Name(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);     \
    void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override; \
  }

TAVREL_GAMEPLAY_HANDLER(ZarnPbGetUserStatsHandler);
// A value type other than INT, FLOAT or AVGRATE is answered 400.
TAVREL_GAMEPLAY_HANDLER(ZarnPbUpdateUserStatHandler);
TAVREL_GAMEPLAY_HANDLER(ZarnPbDeleteUserStatsHandler);
TAVREL_GAMEPLAY_HANDLER(ZarnPbGetUserAchievementsHandler);
TAVREL_GAMEPLAY_HANDLER(ZarnPbDeleteUserAchievementsHandler);
TAVREL_GAMEPLAY_HANDLER(ZarnPbGetUserTimePlayedHandler);
TAVREL_GAMEPLAY_HANDLER(ZarnPbCreateLeaderboardHandler);
TAVREL_GAMEPLAY_HANDLER(ZarnPbGetLeaderboardEntriesGlobalHandler);
TAVREL_GAMEPLAY_HANDLER(ZarnPbGetLeaderboardEntriesAroundUserHandler);
TAVREL_GAMEPLAY_HANDLER(ZarnPbGetLeaderboardEntriesForUsersHandler);
TAVREL_GAMEPLAY_HANDLER(ZarnPbSetLeaderboardScoreHandler);

#undef TAVREL_GAMEPLAY_HANDLER

// Unlock and clear answer 200 and change nothing while the achievements feature is off.
class ZarnPbUnlockUserAchievementHandler : public ZarnPbSessionMessageHandler {
public:
  ZarnPbUnlockUserAchievementHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session,
                                     bool achievementsEnabled);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;

private:
  bool achievementsEnabled_;
};

class ZarnPbClearUserAchievementHandler : public ZarnPbSessionMessageHandler {
public:
  ZarnPbClearUserAchievementHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session,
                                    bool achievementsEnabled);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;

private:
  bool achievementsEnabled_;
};

class BaseZarnPbGetLeaderboardsHandler : public ZarnPbSessionMessageHandler {
public:
  class GetLeaderboardsListener;

protected:
  BaseZarnPbGetLeaderboardsHandler(const std::string& name, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                   ZarnPbSession* session, std::uint32_t messageType);
};

class ZarnPbGetLeaderboardsHandler : public BaseZarnPbGetLeaderboardsHandler {
public:
  ZarnPbGetLeaderboardsHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

class ZarnPbGetLeaderboardsByKeyHandler : public BaseZarnPbGetLeaderboardsHandler {
public:
  ZarnPbGetLeaderboardsByKeyHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

// A client id that is no plain folder name is answered 400; a database that cannot be prepared
// or read, 500.
class ZarnPbGetCachedUserAchievementsHandler
    : public common::SubprotocolZarnPbMessageHandler<common::BaseZarnPbSession, 1> {
public:
  ZarnPbGetCachedUserAchievementsHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                         common::BaseZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

// Registers the fifteen handlers that need the session's gameplay logic manager.
void RegisterGameplayHandlers(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session,
                              bool achievementsEnabled);

}  // namespace tavrel::communication_service
