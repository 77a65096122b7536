#pragma once
// `GamesRequestScheduler` answers the library page's games-database requests: title searches
// become `SendGamesDataForQueryAction`s and lookups by game id `SendGamesDataByIdAction`s, each
// fetched by an operation of its own executor (two at once). The owner calls `processData` from
// its periodic step on the bus's thread; failed requests are logged and the page gets no answer.
// It also adds hand-entered games (platform "generic") to the signed-in user's library and
// removes them, locally at once and at the library service in an operation; a removal then
// forgets the game's cached pieces, images, play time and purchase dates. The outcome of either
// is kept as the release's manual add/remove operation result.
//
//   GamesRequestScheduler scheduler(sender, webCacheDownloader);
//   internals::GamesRequestPublisher().publishSearchGameDataRequest("Witcher");
//   publisher.publishAction<AddToLibraryAction>(GameReleaseKey("generic_42"));
//   ...   // each step: ClientMonitorRegistry::Instance().serviceCalls(); scheduler.processData();

#include <string>
#include <vector>

#include <QObject>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "fundamentals/game_release_key.h"
#include "scheduling/operation_executor.h"
#include "user_library/games_request_monitor.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::website_data {
class WebCacheDownloaderInterface;
}  // namespace tavrel::website_data

namespace tavrel::user_library {

class GamesRequestScheduler : public QObject,
                              internals::GamesRequestMonitor,
                              communication::ActionMonitor,
                              communication::ActionPublisher,
                              communication::ActionVisitor {
  Q_OBJECT

public:
  // Both must outlive the scheduler.
  GamesRequestScheduler(http::AuthenticatedRequestSender& sender,
                        website_data::WebCacheDownloaderInterface& downloader);
  // Aborts running requests; their answers never reach the page.
  ~GamesRequestScheduler() override;

  void processData();
  // The signed-in user's cached games-database pieces and images, local play time and purchase
  // dates of the release; nothing without a signed-in user. Any thread.
  void wipeLocalCacheForGame(const fundamentals::GameReleaseKey& key);

private:
  void handleSearchGameData(const std::string& title) override;
  void handleGetGamesDataById(const std::vector<games_db_data::GameId>& ids) override;
  void handleAction(const communication::Action& action) override;
  void visit(const AddToLibraryAction& action) override;
  void visit(const RemoveFromLibraryAction& action) override;

  scheduling::OperationExecutor executor_;
  http::AuthenticatedRequestSender& sender_;
  website_data::WebCacheDownloaderInterface& downloader_;
};

}  // namespace tavrel::user_library
