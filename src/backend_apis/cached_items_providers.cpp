#include "backend_apis/cached_items_providers.h"

#include <array>
#include <string_view>

namespace tavrel::backend_apis {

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
