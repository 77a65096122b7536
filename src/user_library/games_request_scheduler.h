#pragma once
// `GamesRequestScheduler` answers the library page's games-database requests: title searches
// become `SendGamesDataForQueryAction`s and lookups by game id `SendGamesDataByIdAction`s, each
// fetched by an operation of its own executor (two at once). The owner calls `processData` from
// its periodic step on the bus's thread; failed requests are logged and the page gets no answer.
//
//   GamesRequestScheduler scheduler(sender);
//   internals::GamesRequestPublisher().publishSearchGameDataRequest("Witcher");
//   ...   // each step: ClientMonitorRegistry::Instance().serviceCalls(); scheduler.processData();

#include <string>
#include <vector>

#include <QObject>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "scheduling/operation_executor.h"
#include "user_library/games_request_monitor.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::user_library {

class GamesRequestScheduler : public QObject,
                              internals::GamesRequestMonitor,
                              communication::ActionMonitor,
                              communication::ActionPublisher,
                              communication::ActionVisitor {
  Q_OBJECT

public:
  explicit GamesRequestScheduler(http::AuthenticatedRequestSender& sender);
  // Aborts running requests; their answers never reach the page.
  ~GamesRequestScheduler() override;

  void processData();

private:
  void handleSearchGameData(const std::string& title) override;
  void handleGetGamesDataById(const std::vector<games_db_data::GameId>& ids) override;
  void handleAction(const communication::Action& action) override;

  scheduling::OperationExecutor executor_;
  http::AuthenticatedRequestSender& sender_;
};

}  // namespace tavrel::user_library
