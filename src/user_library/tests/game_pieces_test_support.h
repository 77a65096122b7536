#pragma once
// Game pieces for the user library's tests: pieces of any type name (unknown pieces keep it),
// their ids, and a listener that records what pullers report.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "user_library/game_pieces_collection.h"
#include "user_library/game_pieces_pulling.h"
#include "user_library/puller_environment_interface.h"

namespace tavrel::user_library::testing_support {

// One piece per (type, release key text) pair.
internals::GamePiecesCollection gamePieces(
    const std::vector<std::pair<std::string, std::string>>& typesAndKeys,
    data_pieces::DataPieceQuerySource source = data_pieces::DataPieceQuerySource::Unknown);
// "type:key" per piece, in walk order.
std::vector<std::string> pieceIds(const internals::GamePiecesCollection& pieces);

// Every service throws `std::logic_error` (the user id provider is empty); tests override those
// their code uses.
class UnusedPullerEnvironment : public PullerEnvironmentInterface {
public:
  http::AuthenticatedRequestSender& sender() override;
  authentication::UserOnlineState& onlineState() override;
  data_pieces::ClientLanguageProvider clientLanguage() const override;
  data_pieces::StoreLocaleProvider storeLocaleProvider() const override;
  scheduling::SubSystemControllerInterface& subSystemController() override;
  external_platforms::ExternalPlatformsControllerInterface* externalPlatformsController() override;
  InstalledProductsFiller installedProductsFiller() const override;
  OwnedProductsFiller ownedProductsFiller() const override;
  AutoUpdatesEnabledFiller autoUpdatesEnabledFiller() const override;
  const game_tracking::GameTrackerInterface& gameTracker() const override;
  website_data::ProductImagesManagerInterface& productImages() override;
  cloud_storage::CloudSavesSynchronizerInterface& cloudSavesSynchronizer() override;
  UserIdProvider userIdProvider() const override;
  const scheduling::JobStateMonitorInterface& jobStateMonitor() const override;
  internals::GamePieceSynthesizerInterface& gamePieceSynthesizer() override;
  content_system_base::AdvancedAccessRetrieverInterface& advancedAccessRetriever() override;
};

class RecordingPiecesListener : public internals::GamePiecesPullerListener {
public:
  void onPiecesFilled(internals::GamePiecesCollection& pieces, const std::type_index& puller) override;
  void onPiecesNotFilled(internals::GamePiecesCollection& pieces, const std::type_index& puller) override;

  // Waits (5 s at most) until `count` pieces were reported in all.
  bool waitForPieces(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  std::size_t reportedCount() const;
  std::vector<std::string> filled() const;
  std::vector<std::string> notFilled() const;

private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> filled_;
  std::vector<std::string> notFilled_;
};

}  // namespace tavrel::user_library::testing_support
