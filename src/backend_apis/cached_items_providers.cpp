#include "backend_apis/cached_items_providers.h"

#include <array>
#include <string_view>

#include <Poco/JSON/Object.h>

#include "fundamentals/abort_signal.h"
#include "http/request_sender.h"
#include "http/response_fetcher.h"
#include "http/synchronous_request.h"
#include "json/object.h"

namespace tavrel::backend_apis {

namespace internals {

std::uint64_t signedInUserId(const http::AuthenticatedRequestSender& sender) { return sender.userId(); }

void fetchPaginatedItems(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal,
                         const PageRequestFactory& requestFactory,
                         const std::function<void(const json::Object&)>& onItem) {
  http::ResponseFetcher(sender, abortSignal)
      .fetchAndParsePaginatedResponse(requestFactory, [&](const Poco::JSON::Object& item) {
        onItem(json::Object(item));
        return true;
      });
}

void fetchSingleResponse(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal,
                         const std::function<http::HttpRequest()>& makeRequest,
                         const std::function<void(const http::HttpResponse&)>& onResponse) {
  auto request = makeRequest();
  onResponse(http::ResponseFetcher(sender, abortSignal).fetchResponse(request, http::RetryPolicy::TenAttempts));
}

bool isRaised(const fundamentals::AbortSignal& abortSignal) { return static_cast<bool>(abortSignal); }

void throwKeyNotFound() { throw std::out_of_range("unordered_map::at: key not found"); }

}  // namespace internals

CachedItemsProviders& CachedItemsProviders::instance() {
  static CachedItemsProviders registry;
  return registry;
}

void CachedItemsProviders::initialize(RequestIdentifier identifier,
                                      std::unique_ptr<BackendCachedItemsProviderBase> provider) {
  std::lock_guard lock(mutex_);
  providers_.try_emplace(identifier, std::move(provider));
}

void CachedItemsProviders::remove(RequestIdentifier identifier) {
  std::unique_ptr<BackendCachedItemsProviderBase> removed;
  std::lock_guard lock(mutex_);
  if (const auto found = providers_.find(identifier); found != providers_.end()) {
    removed = std::move(found->second);
    providers_.erase(found);
  }
}

void CachedItemsProviders::removeAll() {
  std::lock_guard lock(mutex_);
  providers_.clear();
}

bool CachedItemsProviders::hasProvider(RequestIdentifier identifier) const {
  std::lock_guard lock(mutex_);
  return providers_.contains(identifier);
}

std::ostream& operator<<(std::ostream& stream, RequestIdentifier identifier) {
  return stream << fundamentals::enum_traits::EnumTraits<RequestIdentifier>::toValueName(identifier);
}

}  // namespace tavrel::backend_apis

namespace tavrel::fundamentals {

std::string enum_traits::EnumTraits<backend_apis::RequestIdentifier>::toValueName(
    const backend_apis::RequestIdentifier& identifier) {
  static constexpr std::array<std::string_view, 7> names{
      "AchievementsDetails", "AchievementsCounts", "GameTimes",  "LibraryOwnedProducts",
      "LibraryOwnedProduct", "GamesDbReleases",    "GameTouches"};
  return nameInSequence("CachedItemsProviders::RequestIdentifier", names, identifier);
}

}  // namespace tavrel::fundamentals
