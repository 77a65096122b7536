#pragma once
// The services every game-pieces puller and the pieces cacher may use: the authenticated sender
// and the user's online state, the client language and store locale, and the client's services
// around installed, owned and running games, their images and cloud saves.
//
//   if (!environment.onlineState().isOffline()) environment.sender().sendRequest(request, listener);
//   environment.productImages().fetchAndSerialize(userId, key, images);
//
// The services returned are shared with the rest of the client and used from puller threads.

#include <cstdint>
#include <functional>
#include <vector>

#include "data_pieces/data_pieces_puller_environment.h"

namespace tavrel::fundamentals {
class GameReleaseKey;
}

namespace tavrel::scheduling {
class SubSystemControllerInterface;
class JobStateMonitorInterface;
}  // namespace tavrel::scheduling

namespace tavrel::external_platforms {
class ExternalPlatformsControllerInterface;
}

namespace tavrel::product_management {
class InstalledProduct;
}

namespace tavrel::game_tracking {
class GameTrackerInterface;
}

namespace tavrel::website_data {
class ProductImagesManagerInterface;
}

namespace tavrel::cloud_storage {
class CloudSavesSynchronizerInterface;
}

namespace tavrel::content_system_base {
class AdvancedAccessRetrieverInterface;
}

namespace tavrel::user_library {

namespace internals {
class GamePieceSynthesizerInterface;
}

using InstalledProductsFiller = std::function<std::vector<product_management::InstalledProduct>()>;
using OwnedProductsFiller = std::function<std::vector<fundamentals::GameReleaseKey>(std::uint64_t)>;
using AutoUpdatesEnabledFiller = std::function<bool()>;
using UserIdProvider = std::function<std::uint64_t()>;

class PullerEnvironmentInterface : public data_pieces::DataPiecesPullerEnvironment {
public:
  virtual scheduling::SubSystemControllerInterface& subSystemController() = 0;
  // Null when the client runs without integrations of other platforms.
  virtual external_platforms::ExternalPlatformsControllerInterface* externalPlatformsController() = 0;
  virtual InstalledProductsFiller installedProductsFiller() const = 0;
  virtual OwnedProductsFiller ownedProductsFiller() const = 0;
  virtual AutoUpdatesEnabledFiller autoUpdatesEnabledFiller() const = 0;
  virtual const game_tracking::GameTrackerInterface& gameTracker() const = 0;
  virtual website_data::ProductImagesManagerInterface& productImages() = 0;
  virtual cloud_storage::CloudSavesSynchronizerInterface& cloudSavesSynchronizer() = 0;
  virtual UserIdProvider userIdProvider() const = 0;
  virtual const scheduling::JobStateMonitorInterface& jobStateMonitor() const = 0;
  virtual internals::GamePieceSynthesizerInterface& gamePieceSynthesizer() = 0;
  virtual content_system_base::AdvancedAccessRetrieverInterface& advancedAccessRetriever() = 0;
};

}  // namespace tavrel::user_library
