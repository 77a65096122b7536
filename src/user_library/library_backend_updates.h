#pragma once
// Sending the integrations' ownership to the library service: informations go out in batches of
// at most 200 per request, and a `LibraryWatcher` shared by every operation of one finished
// subscriptions import announces, when its last copy goes, that all of that import's library
// work has ended.
//
//   auto watcher = std::make_shared<LibraryWatcher>(platform);     // copied into each operation
//   const auto sent = uploadOwnershipInBatches(api, informations, lock.get());
//   publish(sent.owned); publish(sent.subscribed);

#include <span>
#include <vector>

#include "communication/action_publisher.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/supported_platform.h"
#include "user_library/game_release_information.h"

namespace tavrel::user_library::internals {

class TavrelLibraryApi;
class TavrelLibraryWriteLock;

inline constexpr std::size_t ownershipBatchSize = 200;

class LibraryWatcher : public communication::ActionPublisher {
public:
  explicit LibraryWatcher(fundamentals::SupportedPlatform platform) : platform_(std::move(platform)) {}
  // Publishes `SubscriptionLibraryOperationsFinishedAction` for the platform; never throws.
  ~LibraryWatcher() override;

private:
  fundamentals::SupportedPlatform platform_;
};

struct SentOwnership {
  // Keys of informations whose owned field is true, in their order.
  std::vector<fundamentals::GameReleaseKey> owned;
  // Keys of informations with a non-empty subscription list, in their order.
  std::vector<fundamentals::GameReleaseKey> subscribed;
};

// Adds the informations batch after batch, under `held` when given and otherwise locking for
// each call. A failed batch throws `TracedError` naming its keys; later batches are not sent,
// earlier ones stay accepted.
SentOwnership uploadOwnershipInBatches(TavrelLibraryApi& api, std::span<const GameReleaseInformation> informations,
                                       const TavrelLibraryWriteLock* held);

// "'a', 'b'" (two quotes for none).
std::string quotedKeyList(std::span<const fundamentals::GameReleaseKey> keys);

}  // namespace tavrel::user_library::internals
