#pragma once
// Gathers the game pieces that the scheduler's threads finish and releases them to the pages in
// batches: at most one piece per type and release (the newest), released when no piece was added
// for the last-add time-out of the batch's highest priority, or at the latest when its total-wait
// time-out ran out. A released batch is queued on the action bus's monitor registry for every
// `GamePiecesSenderMonitor` (one per page).
//
//   GamePiecesSink sink(stdChronoClock<std::chrono::steady_clock>);
//   sink.addToSink(filledPieces);          // any thread
//   sink.process();                        // the bus's owner thread, repeatedly
//
// Pieces of priority `None` wait until a piece of a higher priority joins them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "communication/client_monitor_registry.h"
#include "data_pieces/data_piece.h"
#include "fundamentals/simple_clock.h"
#include "user_library/game_pieces_collection.h"

namespace tavrel::user_library {

struct PiecePrioritySettings {
  // Release the batch when no piece was added for this long.
  std::int64_t lastAddTimeoutMs = 0;
  // Release the batch at the latest this long after its total wait started.
  std::int64_t totalWaitTimeoutMs = 0;
};

using PiecePrioritySettingsTable = std::map<data_pieces::PieceResponsePriority, PiecePrioritySettings>;

namespace internals {

// Receives every released batch on the bus's owner thread.
class GamePiecesSenderMonitor : public virtual communication::AbstractMonitor {
public:
  virtual void sendGamePiecesToFrontend(const GamePiecesCollection& pieces) = 0;
};

class GamePiecesPublisher {
public:
  // Owner thread of the bus: queues one call that hands the batch, read-only, to every sender
  // monitor of the registry.
  static void publishGamePieces(GamePiecesCollection pieces);
};

}  // namespace internals

class GamePiecesSink : public internals::GamePiecesPublisher {
public:
  using PublishCallback = std::function<void(internals::GamePiecesCollection)>;

  static const PiecePrioritySettingsTable defaultPrioritySettings_;

  // Publishes through the monitor registry. The clock must outlive the sink.
  explicit GamePiecesSink(const fundamentals::SteadyClock& clock,
                          PiecePrioritySettingsTable priorities = defaultPrioritySettings_);
  GamePiecesSink(const fundamentals::SteadyClock& clock, PublishCallback publish,
                 PiecePrioritySettingsTable priorities = defaultPrioritySettings_);
  virtual ~GamePiecesSink();

  // Any thread; takes every piece and leaves `pieces` empty. A priority without a row in the
  // table throws `std::out_of_range` (the pieces stay pending).
  void addToSink(internals::GamePiecesCollection& pieces);
  // Releases the batch when a time-out ran out. Even when publishing throws, the batch is gone
  // and the sink is empty.
  void process();

private:
  class Countdown {
  public:
    explicit Countdown(const fundamentals::SteadyClock& clock) : clock_(clock), start_(clock.now()) {}
    void restart(std::int64_t timeoutMs);
    // Never for the time-out 0.
    bool isExpired() const;
    std::int64_t remainingMs() const { return timeoutMs_ - elapsedMs(); }
    std::int64_t timeoutMs() const { return timeoutMs_; }

  private:
    std::int64_t elapsedMs() const;

    const fundamentals::SteadyClock& clock_;
    fundamentals::SteadyClock::time_point start_;
    std::int64_t timeoutMs_ = 0;
  };

  void sendPendingPieces();

  PublishCallback publish_;
  std::mutex mutex_;
  PiecePrioritySettingsTable priorities_;
  const fundamentals::SteadyClock& clock_;
  Countdown lastAdd_;
  Countdown totalWait_;
  internals::GamePiecesCollection pending_;
  data_pieces::PieceResponsePriority pendingPriority_ = data_pieces::PieceResponsePriority::None;
};

}  // namespace tavrel::user_library
