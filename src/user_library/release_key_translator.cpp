#include "user_library/release_key_translator.h"

#include <algorithm>

#include "fundamentals/abort_signal.h"
#include "fundamentals/supported_platform.h"

namespace tavrel::user_library {

std::vector<fundamentals::GameReleaseKey> ReleaseKeyTranslator::translate(const fundamentals::AbortSignal& abortSignal,
                                                                          const fundamentals::PauseSignal& pauseSignal,
                                                                          const fundamentals::GameReleaseKey& key) {
  if (const auto cached = cache_.find(key); cached != cache_.end()) return cached->second;
  if (abortSignal) return {};

  const auto release =
      gamesDb_.fetchReleaseData(key, abortSignal, pauseSignal, backend_apis::CachedItemsPolicy::AllowCache);
  std::vector<fundamentals::GameReleaseKey> storeKeys;
  for (auto& releaseKey : release.game().releases()) {
    if (releaseKey.platform() == fundamentals::known_platform::Zarn) storeKeys.push_back(std::move(releaseKey));
  }
  if (key.platform() == fundamentals::known_platform::Zarn) {
    auto own = std::find(storeKeys.begin(), storeKeys.end(), key);
    if (own == storeKeys.end()) own = storeKeys.insert(storeKeys.end(), key);
    std::rotate(storeKeys.begin(), own, own + 1);
  }
  return cache_.emplace(key, std::move(storeKeys)).first->second;
}

}  // namespace tavrel::user_library
