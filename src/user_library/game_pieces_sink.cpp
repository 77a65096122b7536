#include "user_library/game_pieces_sink.h"

#include <limits>
#include <memory>
#include <utility>

#include "preferences/environment_preferences.h"
#include "service_library/logger.h"
#include "user_library/game_piece_names.h"

namespace tavrel::user_library {

using data_pieces::PieceResponsePriority;
using internals::GamePiecesCollection;
using service_library::Logger;

namespace internals {

void GamePiecesPublisher::publishGamePieces(GamePiecesCollection pieces) {
  auto batch = std::make_shared<const GamePiecesCollection>(std::move(pieces));
  communication::ClientMonitorRegistry::Instance().push([batch](communication::AbstractMonitor* monitor) {
    if (auto* sender = dynamic_cast<GamePiecesSenderMonitor*>(monitor)) sender->sendGamePiecesToFrontend(*batch);
  });
}

}  // namespace internals

const PiecePrioritySettingsTable GamePiecesSink::defaultPrioritySettings_ = {
    {PieceResponsePriority::None, {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()}},
    {PieceResponsePriority::Low, {1000, 5000}},
    {PieceResponsePriority::Normal, {200, 600}},
    {PieceResponsePriority::High, {50, 150}},
};

void GamePiecesSink::Countdown::restart(std::int64_t timeoutMs) {
  start_ = clock_.now();
  timeoutMs_ = timeoutMs;
}

std::int64_t GamePiecesSink::Countdown::elapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start_).count();
}

bool GamePiecesSink::Countdown::isExpired() const { return timeoutMs_ != 0 && elapsedMs() >= timeoutMs_; }

GamePiecesSink::GamePiecesSink(const fundamentals::SteadyClock& clock, PiecePrioritySettingsTable priorities)
    : GamePiecesSink(clock, &GamePiecesPublisher::publishGamePieces, std::move(priorities)) {}

GamePiecesSink::GamePiecesSink(const fundamentals::SteadyClock& clock, PublishCallback publish,
                               PiecePrioritySettingsTable priorities)
    : publish_(std::move(publish)),
      priorities_(std::move(priorities)),
      clock_(clock),
      lastAdd_(clock),
      totalWait_(clock) {}

GamePiecesSink::~GamePiecesSink() = default;

void GamePiecesSink::addToSink(GamePiecesCollection& pieces) {
  std::lock_guard lock(mutex_);
  if (pieces.empty()) return;
  const bool wasEmpty = pending_.empty();
  pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                      GamePiecesCollection::Visitor([this](std::unique_ptr<internals::GamePiece>& piece) {
                        if (piece->priority > pendingPriority_) pendingPriority_ = piece->priority;
                      }));
  pending_.mergeIntoSelf(std::move(pieces));
  pieces = GamePiecesCollection();
  const auto& row = priorities_.at(pendingPriority_);
  lastAdd_.restart(row.lastAddTimeoutMs);
  if (wasEmpty || row.totalWaitTimeoutMs < totalWait_.remainingMs()) totalWait_.restart(row.totalWaitTimeoutMs);
}

void GamePiecesSink::process() {
  std::lock_guard lock(mutex_);
  if (pendingPriority_ == PieceResponsePriority::None || pending_.empty()) return;
  if (lastAdd_.isExpired() || totalWait_.isExpired()) sendPendingPieces();
}

void GamePiecesSink::sendPendingPieces() {
  if (preferences::environment_preferences::isLoggingChannelOnLevelEnabled(internals::gamePiecesChannel, 7U)) {
    Logger::ChannelDebug(internals::gamePiecesChannel,
                         "Sink is publishing {} game piece(s). Priority={}, last add timeout={}ms(expired={}), total "
                         "wait timeout={}ms (expired={})",
                         pending_.size(), fmt::format("{}", pendingPriority_), lastAdd_.timeoutMs(),
                         lastAdd_.isExpired(), totalWait_.timeoutMs(), totalWait_.isExpired());
  }
  // The sink is empty again before publishing, so that a failing publish cannot leave the
  // priority of a lost batch behind for the next one.
  auto batch = std::move(pending_);
  pending_ = GamePiecesCollection();
  pendingPriority_ = PieceResponsePriority::None;
  publish_(std::move(batch));
}

}  // namespace tavrel::user_library
