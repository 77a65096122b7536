#pragma once
// A game pieces request scheduler on the real product database, with real puller and cacher
// threads, and services that do nothing: for the scheduler's tests, the page tests that drive it
// end to end and its benchmark.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "authentication/online_state_monitor.h"
#include "cloud_storage/cloud_saves_synchronizer_interface.h"
#include "communication/client_monitor_registry.h"
#include "content_system_base/advanced_access_retriever.h"
#include "data_pieces/tests/data_pieces_test_support.h"
#include "external_platforms/external_platforms_controller_interface.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "game_tracking/game_tracker_interface.h"
#include "product_management/installed_product.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/job_state_monitor.h"
#include "scheduling/operation_executor.h"
#include "scheduling/sub_system_controller.h"
#include "user_library/game_pieces_sink.h"
#include "user_library/games_pieces_request_scheduler.h"
#include "website_data/store_locale.h"
#include "website_data/web_cache_downloader.h"

namespace tavrel::user_library::testing_support {

class IdleOnlineState : public authentication::UserOnlineState {
public:
  bool isUserLoggedIn() const override { return true; }
  bool isUserLoggedInAndOnline() const override { return true; }
  bool isOffline() const override { return false; }
};

class IdleWebCacheDownloader : public website_data::WebCacheDownloaderInterface {
public:
  void requestUserDataResources(const website_data::UserData&) override {}
  void requestProductResources(std::uint64_t, const fundamentals::GameReleaseKey&, const website_data::ResourceUrls&,
                               const fundamentals::Optional<std::string>&) override {}
  const std::string& webCacheRootPath() const override { return root_; }

private:
  std::string root_ = "webcache";
};

class IdleCloudSaves : public cloud_storage::CloudSavesSynchronizerInterface {
public:
  bool isSyncInProgress(const fundamentals::ProductId&) const override { return false; }
};

class NoAdvancedAccess : public content_system_base::AdvancedAccessRetrieverInterface {
public:
  bool hasAdvancedAccess(const fundamentals::ProductId&) override { return false; }
};

class NoJobs : public scheduling::JobStateMonitorInterface {
public:
  bool scheduledJobChangesProduct(const fundamentals::ProductId&) const override { return false; }
};

// The services of a scheduler; `create` builds one on them.
struct GamesPiecesSchedulerServices {
  std::unique_ptr<GamesPiecesRequestScheduler> create(GamePiecesSink& sink, bool withExternalPlatforms = false) {
    return std::make_unique<GamesPiecesRequestScheduler>(
        sender, tasks, withExternalPlatforms ? &integrations : nullptr,
        [] { return std::vector<product_management::InstalledProduct>{}; },
        [](std::uint64_t) { return std::vector<fundamentals::GameReleaseKey>{}; }, [] { return false; }, tracker,
        downloader, executor, cloudSaves, sink, onlineState, [] { return std::uint64_t{7}; }, jobStates,
        data_pieces::ClientLanguageProvider([] { return fundamentals::language::Language("en-US"); }),
        data_pieces::StoreLocaleProvider([] { return fundamentals::Optional<website_data::StoreLocale>{}; }), access);
  }

  bool databaseReady = [] {
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    return true;
  }();
  data_pieces::testing_support::QuietRequestSender sender;
  fundamentals::PauseSignal pause;
  scheduling::SubSystemController tasks{pause};
  external_platforms::ExternalPlatformsControllerInterface integrations;
  game_tracking::GameTrackerInterface tracker;
  IdleWebCacheDownloader downloader;
  scheduling::OperationExecutor executor{"pieces test executor", 1};
  IdleCloudSaves cloudSaves;
  IdleOnlineState onlineState;
  NoJobs jobStates;
  NoAdvancedAccess access;
};

// Delivers the bus's calls and runs the sink's periodic step, as the client's main loop does,
// until `done` holds or `limit` passed; returns whether it holds.
template <typename Done>
bool pumpUntil(GamePiecesSink& sink, Done done, std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    communication::ClientMonitorRegistry::Instance().serviceCalls();
    sink.process();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  return done();
}

}  // namespace tavrel::user_library::testing_support
