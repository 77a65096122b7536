#include "user_library/updated_releases_fetcher.h"

#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "backend_apis/games_db_requests.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "http/http_request.h"

namespace tavrel::user_library::internals {

UpdatedReleasesFetcher::UpdatedReleasesFetcher(const fundamentals::SystemClock& clock,
                                               http::AuthenticatedRequestSender& sender,
                                               const fundamentals::AbortSignal& abortSignal)
    : ResponseFetcher(sender, abortSignal), clock_(clock) {}

UpdatedReleasesFetcher::Seconds UpdatedReleasesFetcher::requestTimePoint(Seconds since) const {
  const auto minimum = std::chrono::floor<std::chrono::seconds>(clock_.now()) - maximumAge;
  if (since < minimum) {
    throw error_handling::TracedError(
        fmt::format("Passed updated since time point '{}' is smaller than the minimum '{}'.",
                    since.time_since_epoch().count(), minimum.time_since_epoch().count()));
  }
  auto rounded = Seconds(since.time_since_epoch() - since.time_since_epoch() % granularity);
  if (rounded < minimum) rounded += granularity;
  return rounded;
}

std::set<fundamentals::GameReleaseKey> UpdatedReleasesFetcher::fetchAllSince(Seconds since) {
  const auto timePoint = requestTimePoint(since);
  std::set<fundamentals::GameReleaseKey> keys;
  fetchAndParsePaginatedResponse(
      [&](const fundamentals::Optional<std::string>& token) {
        return backend_apis::http_request::createGetUpdatedReleasesRequest(timePoint, token);
      },
      [&](const Poco::JSON::Object& item) {
        keys.emplace(fundamentals::SupportedPlatform(item.getValue<std::string>("platform_id")),
                     item.getValue<std::string>("external_id"));
        return !abortSignal;
      });
  return keys;
}

}  // namespace tavrel::user_library::internals
