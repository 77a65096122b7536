#include "user_library/puller_environment.h"

#include "website_data/product_images_manager.h"
#include "website_data/store_locale.h"

namespace tavrel::user_library::internals {

PullerEnvironment::PullerEnvironment(
    scheduling::SubSystemControllerInterface& subSystemController, http::AuthenticatedRequestSender& sender,
    external_platforms::ExternalPlatformsControllerInterface* externalPlatformsController,
    InstalledProductsFiller installedProducts, OwnedProductsFiller ownedProducts,
    AutoUpdatesEnabledFiller autoUpdatesEnabled, const game_tracking::GameTrackerInterface& gameTracker,
    website_data::WebCacheDownloaderInterface& webCacheDownloader, scheduling::OperationExecutor& executor,
    cloud_storage::CloudSavesSynchronizerInterface& cloudSaves, authentication::UserOnlineState& onlineState,
    UserIdProvider userId, const scheduling::JobStateMonitorInterface& jobStates,
    GamePieceSynthesizerInterface& synthesizer,
    fundamentals::constraints::NonNullValue<data_pieces::ClientLanguageProvider> clientLanguage,
    fundamentals::constraints::NonNullValue<data_pieces::StoreLocaleProvider> storeLocale,
    content_system_base::AdvancedAccessRetrieverInterface& advancedAccess)
    : subSystemController_(subSystemController),
      sender_(sender),
      externalPlatformsController_(externalPlatformsController),
      installedProducts_(std::move(installedProducts)),
      ownedProducts_(std::move(ownedProducts)),
      autoUpdatesEnabled_(std::move(autoUpdatesEnabled)),
      gameTracker_(gameTracker),
      productImages_(std::make_unique<website_data::ProductImagesManager>(webCacheDownloader, executor)),
      cloudSaves_(cloudSaves),
      onlineState_(onlineState),
      userId_(std::move(userId)),
      jobStates_(jobStates),
      synthesizer_(synthesizer),
      clientLanguage_(std::move(clientLanguage).release()),
      storeLocale_(std::move(storeLocale).release()),
      advancedAccess_(advancedAccess) {}

PullerEnvironment::~PullerEnvironment() = default;

website_data::ProductImagesManagerInterface& PullerEnvironment::productImages() { return *productImages_; }

}  // namespace tavrel::user_library::internals
