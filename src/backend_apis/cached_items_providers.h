#pragma once
// The process-wide registry of cached-items providers: each backend listing that several parts
// of the client read (owned products, games-database releases, achievement counts, play times,
// game touches) has one provider, registered under a `RequestIdentifier`, that keeps the items
// it fetched in memory.
//
//   CachedItemsProviders::instance().initialize(
//       RequestIdentifier::GamesDbReleases, std::make_unique<ReleasesProvider>("GamesDbReleases"));
//   auto& releases = CachedItemsProviders::instance().provider<ReleasesProvider>(RequestIdentifier::GamesDbReleases);
//   if (auto release = releases.item(key)) show(*release);          // cached only
//
// Nothing is persisted; the caches live as long as their providers.

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "fundamentals/dynamic_cast.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"
#include "service_library/logger.h"

namespace tavrel::backend_apis {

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

// Items fetched one key at a time, cached per key.
template <typename Key, typename Item>
class SingleItemCachedItemsProvider : public BackendCachedItemsProviderBase {
public:
  using BackendCachedItemsProviderBase::BackendCachedItemsProviderBase;

  ~SingleItemCachedItemsProvider() override {
    std::unique_lock lock(mutex_);
    cache_.clear();
  }

  // The cached item of the key; never fetches.
  fundamentals::Optional<Item> item(const Key& key) const {
    std::shared_lock lock(mutex_);
    const auto found = cache_.find(key);
    if (found == cache_.end()) return fundamentals::nullopt;
    service_library::Logger::ChannelInfo(cacheChannel, "'{}' uses cached item for key '{}'", name(), key);
    return found->second;
  }

  void cacheItem(const Key& key, Item item) {
    std::unique_lock lock(mutex_);
    cache_.insert_or_assign(key, std::move(item));
    service_library::Logger::ChannelInfo(cacheChannel, "'{}' caches value for key '{}',", name(), key);
  }

  void invalidate(const Key& key) {
    std::unique_lock lock(mutex_);
    cache_.erase(key);
    service_library::Logger::ChannelInfo(cacheChannel, "'{}' invalidates cached item for key '{}'", name(), key);
  }

private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<Key, Item> cache_;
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
    if (found == providers_.end()) throw std::out_of_range("unordered_map::at: key not found");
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
