#pragma once
// What the communication service reports about a game's cloud saves that the user must decide:
// a conflict between the local and the cloud copies, and a full cloud quota.
//
//   publisher.publishAction<ShowCloudSyncConflictAction>(key, std::make_pair(localDate, cloudDate));

#include <cstdint>
#include <utility>

#include "communication/game_actions.h"
#include "communication/visited_action.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/optional.h"

namespace tavrel::service_message_interchange {

// Why the synchronisation ran.
enum class CloudSyncContext : std::int32_t {
  GameStart = 0,
  GameEnd = 1,
  Install = 2,
  Uninstall = 3,
  Repair = 4,
  Periodic = 5,
  Backup = 6,
  Retry = 7,
};

class ShowCloudSyncConflictAction final
    : public communication::VisitedAction<ShowCloudSyncConflictAction, communication::GameAction> {
public:
  // The local modification date first, the cloud's second.
  using ConflictDetails = std::pair<std::uint32_t, std::uint32_t>;

  ShowCloudSyncConflictAction(fundamentals::GameReleaseKey key, fundamentals::Optional<ConflictDetails> details)
      : VisitedAction(std::move(key)), conflictDetails_(details) {}
  const fundamentals::Optional<ConflictDetails>& conflictDetails() const { return conflictDetails_; }

private:
  fundamentals::Optional<ConflictDetails> conflictDetails_;
};

class ShowCloudSyncQuotaExceededAction final
    : public communication::VisitedAction<ShowCloudSyncQuotaExceededAction, communication::GameAction> {
public:
  struct QuotaExceededDetails {
    std::uint64_t quota;
    std::uint64_t quotaUsed;
    std::uint64_t bytesToUpload;
    std::uint64_t requiredUploads;
  };

  ShowCloudSyncQuotaExceededAction(fundamentals::GameReleaseKey key, CloudSyncContext context,
                                   fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint> lastSuccess,
                                   fundamentals::Optional<QuotaExceededDetails> details)
      : VisitedAction(std::move(key)), context_(context), lastCloudSyncSuccess_(lastSuccess), details_(details) {}
  CloudSyncContext context() const { return context_; }
  const fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint>& lastCloudSyncSuccess() const {
    return lastCloudSyncSuccess_;
  }
  const fundamentals::Optional<QuotaExceededDetails>& quotaExceededDetails() const { return details_; }

private:
  CloudSyncContext context_;
  fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint> lastCloudSyncSuccess_;
  fundamentals::Optional<QuotaExceededDetails> details_;
};

}  // namespace tavrel::service_message_interchange
