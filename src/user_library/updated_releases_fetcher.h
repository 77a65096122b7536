#pragma once
// `UpdatedReleasesFetcher` asks the games database which releases changed since a time point,
// so that cached pieces of only those releases are refreshed. The service answers only for the
// last five days, on a 20-minute grid.
//
//   UpdatedReleasesFetcher fetcher(fundamentals::stdChronoClock<std::chrono::system_clock>, sender, abortSignal);
//   for (const auto& key : fetcher.fetchAllSince(lastUpdate)) refresh(key);

#include <chrono>
#include <set>

#include "fundamentals/game_release_key.h"
#include "fundamentals/simple_clock.h"
#include "http/response_fetcher.h"

namespace tavrel::user_library::internals {

class UpdatedReleasesFetcher : public http::ResponseFetcher {
public:
  using Seconds = std::chrono::sys_seconds;

  static constexpr std::chrono::seconds maximumAge{432000};
  static constexpr std::chrono::seconds granularity{1200};

  UpdatedReleasesFetcher(const fundamentals::SystemClock& clock, http::AuthenticatedRequestSender& sender,
                         const fundamentals::AbortSignal& abortSignal);

  // Every page; what was read so far when aborted. Throws `TracedError` for a time point older
  // than the maximum age, and the request layer's errors.
  std::set<fundamentals::GameReleaseKey> fetchAllSince(Seconds since);

  // The time point the service is asked for: rounded down to the grid, one step later when that
  // falls before the oldest allowed time.
  Seconds requestTimePoint(Seconds since) const;

private:
  const fundamentals::SystemClock& clock_;
};

}  // namespace tavrel::user_library::internals
