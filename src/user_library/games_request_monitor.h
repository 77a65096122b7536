#pragma once
// The channel between the library page's commands and the games request scheduler: a command
// pushes a games-database request onto the process-wide monitor registry, and every
// `GamesRequestMonitor` registered when the owner services the registry receives it.
//
//   class Scheduler : public internals::GamesRequestMonitor { ... };   // registered while it lives
//   internals::GamesRequestPublisher().publishSearchGameDataRequest("Witcher");
//   communication::ClientMonitorRegistry::Instance().serviceCalls();    // Scheduler hears it

#include <string>
#include <vector>

#include "communication/client_monitor_registry.h"
#include "games_db_data/game_ids.h"

namespace tavrel::user_library::internals {

class GamesRequestMonitor : public virtual communication::AbstractMonitor {
public:
  ~GamesRequestMonitor() override = default;
  virtual void handleSearchGameData(const std::string& title) = 0;
  virtual void handleGetGamesDataById(const std::vector<games_db_data::GameId>& ids) = 0;
};

// Owner thread only. Monitors of other kinds pass the requests over.
class GamesRequestPublisher {
public:
  void publishSearchGameDataRequest(const std::string& title);
  void publishGetGamesDataById(const std::vector<games_db_data::GameId>& ids);
};

}  // namespace tavrel::user_library::internals
