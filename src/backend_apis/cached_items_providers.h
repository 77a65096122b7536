#pragma once
// The process-wide registry of cached-items providers: each backend listing that several parts
// of the client read (owned products, games-database releases, achievement counts, play times,
// game touches) has one provider, registered under a `RequestIdentifier`, that keeps the items
// it fetched in memory.
//
//   CachedItemsProviders::instance().initialize(
//       RequestIdentifier::GameTimes,
//       std::make_unique<GameTimesProvider>("GameTimes", sender, pageRequest, parseItem, nullopt));
//   auto& times = CachedItemsProviders::instance().provider<GameTimesProvider>(RequestIdentifier::GameTimes);
//   times.allKnownItems(abortSignal);   // all pages, fetched on the first read only
//   times.invalidate(abortSignal);      // fetched anew
//
//   auto& releases = CachedItemsProviders::instance().provider<ReleasesProvider>(RequestIdentifier::GamesDbReleases);
//   releases.item(key, abortSignal, pauseSignal, CachedItemsPolicy::AllowCache);   // fetched when not cached
//   if (auto release = releases.item(key)) show(*release);                         // cached only
//
// Nothing is persisted; the caches live as long as their providers.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "fundamentals/dynamic_cast.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"
#include "service_library/logger.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
class HttpRequest;
class HttpResponse;
}  // namespace tavrel::http

namespace tavrel::json {
class Object;
}  // namespace tavrel::json

namespace tavrel::backend_apis {

enum class CachedItemsPolicy : std::int32_t { AllowCache = 0, BypassCache = 1 };

namespace internals {

using PageRequestFactory = std::function<http::HttpRequest(const fundamentals::Optional<std::string>&)>;

// 0 when nobody is signed in.
std::uint64_t signedInUserId(const http::AuthenticatedRequestSender& sender);
// Every item of every page, in order, until the listing ends or the abort signal is raised.
void fetchPaginatedItems(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal,
                         const PageRequestFactory& requestFactory,
                         const std::function<void(const json::Object&)>& onItem);
// The answer of one request, ten attempts; `ResponseFetcherError` when none came.
void fetchSingleResponse(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal,
                         const std::function<http::HttpRequest()>& makeRequest,
                         const std::function<void(const http::HttpResponse&)>& onResponse);
[[noreturn]] void throwKeyNotFound();
bool isRaised(const fundamentals::AbortSignal& abortSignal);

}  // namespace internals

// The log channel of the providers' cache lines.
inline constexpr const char* cacheChannel = "Cache";

// The base of every provider; everything else is reached through a checked downcast.
class BackendCachedItemsProviderBase {
public:
  explicit BackendCachedItemsProviderBase(std::string name) : name_(std::move(name)) {}
  virtual ~BackendCachedItemsProviderBase() = default;

  const std::string& name() const { return name_; }

private:
  std::string name_;
};

// A paginated listing cached whole: the first reader fetches every page, later readers get the
// cached items until `invalidate` fetches again. A refill holds the exclusive lock for its whole
// exchange, so readers never see half a listing. With a single-game key only that key's items count.
template <typename Key, typename Entry>
class PaginatedCachedItemsProvider : public BackendCachedItemsProviderBase {
public:
  using ItemParser = std::function<std::pair<Key, Entry>(const json::Object&)>;
  using Callback = std::function<void(const Entry&)>;
  using Items = std::unordered_map<Key, Entry>;

  PaginatedCachedItemsProvider(std::string name, http::AuthenticatedRequestSender& sender,
                               internals::PageRequestFactory pageRequestFactory, ItemParser itemParser,
                               fundamentals::Optional<Key> singleGameKey)
      : BackendCachedItemsProviderBase(std::move(name)),
        sender_(sender),
        pageRequestFactory_(std::move(pageRequestFactory)),
        itemParser_(std::move(itemParser)),
        singleGameKey_(std::move(singleGameKey)) {
    service_library::Logger::ChannelDebug(cacheChannel, "{} is{} running in single game mode{}.", this->name(),
                                          singleGameKey_ ? "" : "n't",
                                          singleGameKey_ ? fmt::format(" for game {}", *singleGameKey_) : "");
  }

  ~PaginatedCachedItemsProvider() override {
    std::unique_lock lock(mutex_);
    cache_.reset();
  }

  // Fetches every page anew and reports each item kept (the first entry of a key is cached, but
  // the callback hears every one). A failure leaves the cache empty and is rethrown; an abort
  // keeps what arrived.
  void invalidateCache(const fundamentals::AbortSignal& abortSignal, const Callback& callback) {
    service_library::Logger::ChannelDebug(cacheChannel, "Provider '{}' invalidates cached items.", name());
    std::unique_lock lock(mutex_);
    cache_.emplace();
    if (internals::signedInUserId(sender_) == 0) {
      service_library::Logger::ChannelDebug(cacheChannel,
                                            "'{}' drops backend request as there is no authenticated user.", name());
      return;
    }
    try {
      internals::fetchPaginatedItems(sender_, abortSignal, pageRequestFactory_, [&](const json::Object& object) {
        auto [key, entry] = itemParser_(object);
        if (singleGameKey_ && *singleGameKey_ != key) return;
        cache_->try_emplace(key, entry);
        callback(entry);
      });
    } catch (const std::exception& error) {
      service_library::Logger::ChannelError(
          cacheChannel, "Exception in PaginatedCachedItemsProvider::invalidateCache: {}", error.what());
      cache_.emplace();
      throw;
    }
  }

  void invalidate(const fundamentals::AbortSignal& abortSignal) {
    invalidateCache(abortSignal, [](const Entry&) {});
  }

  Items allKnownItems(const fundamentals::AbortSignal& abortSignal) {
    auto lock = filledAndLocked(abortSignal);
    return *cache_;
  }

  bool hasItem(const fundamentals::AbortSignal& abortSignal, const Key& key) {
    auto lock = filledAndLocked(abortSignal);
    return cache_->contains(key);
  }

  // Throws `std::out_of_range` when the key is not cached.
  Entry item(const fundamentals::AbortSignal& abortSignal, const Key& key) {
    auto lock = filledAndLocked(abortSignal);
    const auto found = cache_->find(key);
    if (found == cache_->end()) internals::throwKeyNotFound();
    return found->second;
  }

  // The callback runs under the provider's lock: it must not call back into this provider.
  void foreachItem(const fundamentals::AbortSignal& abortSignal, CachedItemsPolicy policy, const Callback& callback) {
    if (policy == CachedItemsPolicy::AllowCache) {
      std::shared_lock lock(mutex_);
      if (cache_) {
        for (const auto& [key, entry] : *cache_) {
          if (internals::isRaised(abortSignal)) return;
          callback(entry);
        }
        return;
      }
    }
    invalidateCache(abortSignal, callback);
  }

private:
  // Readers fill a cache that was never filled, and only then.
  std::shared_lock<std::shared_timed_mutex> filledAndLocked(const fundamentals::AbortSignal& abortSignal) {
    std::shared_lock lock(mutex_);
    if (cache_) return lock;
    lock.unlock();
    invalidate(abortSignal);
    lock.lock();
    return lock;
  }

  mutable std::shared_timed_mutex mutex_;
  http::AuthenticatedRequestSender& sender_;
  internals::PageRequestFactory pageRequestFactory_;
  ItemParser itemParser_;
  fundamentals::Optional<Key> singleGameKey_;
  // Absent until the first refill; present and empty after a refill that brought nothing.
  fundamentals::Optional<Items> cache_;
};

// Items fetched one key at a time, cached per key.
template <typename Key, typename Entry>
class SingleItemCachedItemsProvider : public BackendCachedItemsProviderBase {
public:
  using RequestFactory = std::function<http::HttpRequest(const Key&)>;
  // Nothing when the answer holds no entry.
  using ResponseParser = std::function<fundamentals::Optional<Entry>(
      const fundamentals::AbortSignal&, const fundamentals::PauseSignal&, const http::HttpResponse&)>;

  SingleItemCachedItemsProvider(std::string name, http::AuthenticatedRequestSender& sender,
                                RequestFactory requestFactory, ResponseParser responseParser)
      : BackendCachedItemsProviderBase(std::move(name)),
        sender_(&sender),
        requestFactory_(std::move(requestFactory)),
        responseParser_(std::move(responseParser)) {}
  // A provider without a backend, filled through `cacheItem` only.
  explicit SingleItemCachedItemsProvider(std::string name) : BackendCachedItemsProviderBase(std::move(name)) {}

  ~SingleItemCachedItemsProvider() override {
    std::unique_lock lock(mutex_);
    cache_.clear();
  }

  // The cached entry, or a fetched one when not cached or `BypassCache` (returned even when an
  // `invalidate` dropped it meanwhile); a fresh answer without an entry leaves an older one in place. Throws
  // `std::out_of_range` when there is none at all, and the fetcher's error when the fetch fails.
  Entry item(const Key& key, const fundamentals::AbortSignal& abortSignal, const fundamentals::PauseSignal& pauseSignal,
             CachedItemsPolicy policy) {
    std::shared_lock lock(mutex_);
    if (policy == CachedItemsPolicy::AllowCache && cache_.contains(key)) {
      service_library::Logger::ChannelInfo(cacheChannel, "'{}' uses cached item for key '{}'", name(), key);
    } else {
      service_library::Logger::ChannelInfo(cacheChannel,
                                           "Single item cached items provider is fetching value for key '{}'.", key);
      fundamentals::Optional<Entry> fetched;
      if (sender_) {
        internals::fetchSingleResponse(
            *sender_, abortSignal, [&] { return requestFactory_(key); },
            [&](const http::HttpResponse& response) { fetched = responseParser_(abortSignal, pauseSignal, response); });
      }
      if (fetched) {
        lock.unlock();
        cacheItem(key, *fetched);
        // An `invalidate` may drop the entry before the caller reads it: the fetch still answers.
        service_library::Logger::ChannelInfo(cacheChannel, "'{}' requests item for key '{}'", name(), key);
        return std::move(*fetched);
      }
      service_library::Logger::ChannelInfo(cacheChannel, "'{}' requests item for key '{}'", name(), key);
    }
    const auto found = cache_.find(key);
    if (found == cache_.end()) internals::throwKeyNotFound();
    return found->second;
  }

  // The cached item of the key; never fetches.
  fundamentals::Optional<Entry> item(const Key& key) const {
    std::shared_lock lock(mutex_);
    const auto found = cache_.find(key);
    if (found == cache_.end()) return fundamentals::nullopt;
    service_library::Logger::ChannelInfo(cacheChannel, "'{}' uses cached item for key '{}'", name(), key);
    return found->second;
  }

  void cacheItem(const Key& key, Entry entry) {
    std::unique_lock lock(mutex_);
    cache_.insert_or_assign(key, std::move(entry));
    service_library::Logger::ChannelInfo(cacheChannel, "'{}' caches value for key '{}',", name(), key);
  }

  void invalidate(const Key& key) {
    std::unique_lock lock(mutex_);
    cache_.erase(key);
    service_library::Logger::ChannelInfo(cacheChannel, "'{}' invalidates cached item for key '{}'", name(), key);
  }

private:
  mutable std::shared_timed_mutex mutex_;
  http::AuthenticatedRequestSender* sender_ = nullptr;
  RequestFactory requestFactory_;
  ResponseParser responseParser_;
  std::unordered_map<Key, Entry> cache_;
};

class CachedItemsProviders {
public:
  enum class RequestIdentifier : std::int32_t {
    AchievementsDetails = 0,
    AchievementsCounts = 1,
    GameTimes = 2,
    LibraryOwnedProducts = 3,
    LibraryOwnedProduct = 4,
    GamesDbReleases = 5,
    GameTouches = 6,
  };

  static CachedItemsProviders& instance();

  // A provider already registered under the identifier stays; the offered one is dropped.
  void initialize(RequestIdentifier identifier, std::unique_ptr<BackendCachedItemsProviderBase> provider);
  void remove(RequestIdentifier identifier);
  void removeAll();
  bool hasProvider(RequestIdentifier identifier) const;

  // Throws `std::out_of_range` when nothing is registered under the identifier and
  // `fundamentals::BadCast` when the provider is of another type.
  template <typename Provider>
  Provider& provider(RequestIdentifier identifier) {
    std::lock_guard lock(mutex_);
    const auto found = providers_.find(identifier);
    if (found == providers_.end()) internals::throwKeyNotFound();
    return fundamentals::dynamicCast<Provider>(found->second);
  }

private:
  CachedItemsProviders() = default;

  mutable std::mutex mutex_;
  std::unordered_map<RequestIdentifier, std::unique_ptr<BackendCachedItemsProviderBase>> providers_;
};

using RequestIdentifier = CachedItemsProviders::RequestIdentifier;

std::ostream& operator<<(std::ostream& stream, RequestIdentifier identifier);

}  // namespace tavrel::backend_apis

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::backend_apis::RequestIdentifier> {
  static std::string toValueName(const tavrel::backend_apis::RequestIdentifier& identifier);
};
