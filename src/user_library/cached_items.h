#pragma once
// The user library's listings kept by the process-wide cached-items providers: achievement
// counts, play times and game touches, each fetched page by page for the signed-in user.
//
//   user_library::initializeAllCachedItemsProviders(manager, [&] { return manager.userId(); }, singleGameKey);
//   GameTimeTrackingApi(abortSignal, manager).totalPlayTimes(CachedItemsPolicy::AllowCache);
//
// In single-game mode only the items of that game are kept.

#include <cstdint>
#include <functional>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::user_library {

// Providers already registered stay.
void initializeAllCachedItemsProviders(http::AuthenticatedRequestSender& sender,
                                       std::function<std::uint64_t()> userIdProvider,
                                       const fundamentals::Optional<fundamentals::GameReleaseKey>& singleGameKey);

}  // namespace tavrel::user_library
