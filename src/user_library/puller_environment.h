#pragma once
// The puller environment of the game pieces scheduler: the services it was given, passed on to
// every puller and to the cacher; it owns only the product images manager.
//
//   PullerEnvironment environment(tasks, sender, integrations, installedProducts, ownedReleases,
//                                 autoUpdates, tracker, downloader, executor, cloudSaves, onlineState,
//                                 userId, jobStates, synthesizer, clientLanguage, storeLocale, access);
//   CachedPiecesPuller puller(abort, session, environment);
//
// Every referenced service must outlive the environment.

#include <memory>

#include "fundamentals/constrained_value.h"
#include "user_library/puller_environment_interface.h"

namespace tavrel::scheduling {
class OperationExecutor;
}

namespace tavrel::website_data {
class WebCacheDownloaderInterface;
class ProductImagesManager;
}  // namespace tavrel::website_data

namespace tavrel::user_library::internals {

class PullerEnvironment : public PullerEnvironmentInterface {
public:
  // The two providers are refused (`UndefinedBehaviorError`) when empty.
  PullerEnvironment(scheduling::SubSystemControllerInterface& subSystemController,
                    http::AuthenticatedRequestSender& sender,
                    external_platforms::ExternalPlatformsControllerInterface* externalPlatformsController,
                    InstalledProductsFiller installedProducts, OwnedProductsFiller ownedProducts,
                    AutoUpdatesEnabledFiller autoUpdatesEnabled, const game_tracking::GameTrackerInterface& gameTracker,
                    website_data::WebCacheDownloaderInterface& webCacheDownloader,
                    scheduling::OperationExecutor& executor, cloud_storage::CloudSavesSynchronizerInterface& cloudSaves,
                    authentication::UserOnlineState& onlineState, UserIdProvider userId,
                    const scheduling::JobStateMonitorInterface& jobStates, GamePieceSynthesizerInterface& synthesizer,
                    fundamentals::constraints::NonNullValue<data_pieces::ClientLanguageProvider> clientLanguage,
                    fundamentals::constraints::NonNullValue<data_pieces::StoreLocaleProvider> storeLocale,
                    content_system_base::AdvancedAccessRetrieverInterface& advancedAccess);
  ~PullerEnvironment() override;

  http::AuthenticatedRequestSender& sender() override { return sender_; }
  authentication::UserOnlineState& onlineState() override { return onlineState_; }
  data_pieces::ClientLanguageProvider clientLanguage() const override { return clientLanguage_; }
  data_pieces::StoreLocaleProvider storeLocaleProvider() const override { return storeLocale_; }
  scheduling::SubSystemControllerInterface& subSystemController() override { return subSystemController_; }
  external_platforms::ExternalPlatformsControllerInterface* externalPlatformsController() override {
    return externalPlatformsController_;
  }
  InstalledProductsFiller installedProductsFiller() const override { return installedProducts_; }
  OwnedProductsFiller ownedProductsFiller() const override { return ownedProducts_; }
  AutoUpdatesEnabledFiller autoUpdatesEnabledFiller() const override { return autoUpdatesEnabled_; }
  const game_tracking::GameTrackerInterface& gameTracker() const override { return gameTracker_; }
  website_data::ProductImagesManagerInterface& productImages() override;
  cloud_storage::CloudSavesSynchronizerInterface& cloudSavesSynchronizer() override { return cloudSaves_; }
  UserIdProvider userIdProvider() const override { return userId_; }
  const scheduling::JobStateMonitorInterface& jobStateMonitor() const override { return jobStates_; }
  GamePieceSynthesizerInterface& gamePieceSynthesizer() override { return synthesizer_; }
  content_system_base::AdvancedAccessRetrieverInterface& advancedAccessRetriever() override { return advancedAccess_; }

private:
  scheduling::SubSystemControllerInterface& subSystemController_;
  http::AuthenticatedRequestSender& sender_;
  external_platforms::ExternalPlatformsControllerInterface* externalPlatformsController_;
  InstalledProductsFiller installedProducts_;
  OwnedProductsFiller ownedProducts_;
  AutoUpdatesEnabledFiller autoUpdatesEnabled_;
  const game_tracking::GameTrackerInterface& gameTracker_;
  std::unique_ptr<website_data::ProductImagesManager> productImages_;
  cloud_storage::CloudSavesSynchronizerInterface& cloudSaves_;
  authentication::UserOnlineState& onlineState_;
  UserIdProvider userId_;
  const scheduling::JobStateMonitorInterface& jobStates_;
  GamePieceSynthesizerInterface& synthesizer_;
  data_pieces::ClientLanguageProvider clientLanguage_;
  data_pieces::StoreLocaleProvider storeLocale_;
  content_system_base::AdvancedAccessRetrieverInterface& advancedAccess_;
};

}  // namespace tavrel::user_library::internals
