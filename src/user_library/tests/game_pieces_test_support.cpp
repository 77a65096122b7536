#include "user_library/tests/game_pieces_test_support.h"

#include <stdexcept>

#include "website_data/store_locale.h"

namespace tavrel::user_library::testing_support {

using internals::GamePiecesCollection;

GamePiecesCollection gamePieces(const std::vector<std::pair<std::string, std::string>>& typesAndKeys,
                                data_pieces::DataPieceQuerySource source) {
  GamePiecesCollection pieces;
  for (const auto& [type, key] : typesAndKeys) {
    auto piece = std::make_unique<internals::UnknownGamePiece>(fundamentals::GameReleaseKey(key), type);
    piece->source = source;
    pieces.add(std::move(piece));
  }
  return pieces;
}

std::vector<std::string> pieceIds(const GamePiecesCollection& pieces) {
  std::vector<std::string> ids;
  pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                      GamePiecesCollection::ConstVisitor([&](const std::unique_ptr<internals::GamePiece>& piece) {
                        ids.push_back(piece->identifier() + ":" + piece->key.str());
                      }));
  return ids;
}

namespace {
[[noreturn]] void unusedService() { throw std::logic_error("This test gives pullers no such service."); }
}  // namespace

http::AuthenticatedRequestSender& UnusedPullerEnvironment::sender() { unusedService(); }
authentication::UserOnlineState& UnusedPullerEnvironment::onlineState() { unusedService(); }
data_pieces::ClientLanguageProvider UnusedPullerEnvironment::clientLanguage() const { unusedService(); }
data_pieces::StoreLocaleProvider UnusedPullerEnvironment::storeLocaleProvider() const { unusedService(); }
scheduling::SubSystemControllerInterface& UnusedPullerEnvironment::subSystemController() { unusedService(); }
external_platforms::ExternalPlatformsControllerInterface* UnusedPullerEnvironment::externalPlatformsController() {
  return nullptr;
}
InstalledProductsFiller UnusedPullerEnvironment::installedProductsFiller() const { unusedService(); }
OwnedProductsFiller UnusedPullerEnvironment::ownedProductsFiller() const { unusedService(); }
AutoUpdatesEnabledFiller UnusedPullerEnvironment::autoUpdatesEnabledFiller() const { unusedService(); }
const game_tracking::GameTrackerInterface& UnusedPullerEnvironment::gameTracker() const { unusedService(); }
website_data::ProductImagesManagerInterface& UnusedPullerEnvironment::productImages() { unusedService(); }
cloud_storage::CloudSavesSynchronizerInterface& UnusedPullerEnvironment::cloudSavesSynchronizer() { unusedService(); }
UserIdProvider UnusedPullerEnvironment::userIdProvider() const { return {}; }
const scheduling::JobStateMonitorInterface& UnusedPullerEnvironment::jobStateMonitor() const { unusedService(); }
internals::GamePieceSynthesizerInterface& UnusedPullerEnvironment::gamePieceSynthesizer() { unusedService(); }
content_system_base::AdvancedAccessRetrieverInterface& UnusedPullerEnvironment::advancedAccessRetriever() {
  unusedService();
}

void RecordingPiecesListener::onPiecesFilled(GamePiecesCollection& pieces, const std::type_index&) {
  {
    std::lock_guard lock(mutex_);
    for (auto& id : pieceIds(pieces)) filled_.push_back(std::move(id));
  }
  changed_.notify_all();
}

void RecordingPiecesListener::onPiecesNotFilled(GamePiecesCollection& pieces, const std::type_index&) {
  {
    std::lock_guard lock(mutex_);
    for (auto& id : pieceIds(pieces)) notFilled_.push_back(std::move(id));
  }
  changed_.notify_all();
}

bool RecordingPiecesListener::waitForPieces(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return filled_.size() + notFilled_.size() >= count; });
}

std::size_t RecordingPiecesListener::reportedCount() const {
  std::lock_guard lock(mutex_);
  return filled_.size() + notFilled_.size();
}

std::vector<std::string> RecordingPiecesListener::filled() const {
  std::lock_guard lock(mutex_);
  return filled_;
}

std::vector<std::string> RecordingPiecesListener::notFilled() const {
  std::lock_guard lock(mutex_);
  return notFilled_;
}

}  // namespace tavrel::user_library::testing_support
