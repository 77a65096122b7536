#include "client_base/achievement.h"

#include <utility>

namespace tavrel::client_base {

Achievement::Achievement(fundamentals::Optional<std::string> apiKey, fundamentals::Optional<std::string> name,
                         fundamentals::Optional<std::string> description, fundamentals::language::Language locale,
                         bool isLocalized,
                         fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint> dateUnlocked,
                         fundamentals::Optional<std::string> imageUnlocked,
                         fundamentals::Optional<std::string> imageLocked, bool isUnlocked, bool isVisible,
                         fundamentals::Optional<double> rarity, fundamentals::Optional<std::string> raritySlug,
                         fundamentals::Optional<std::string> backendId)
    : apiKey{std::move(apiKey)},
      name{std::move(name)},
      description{std::move(description)},
      locale{locale},
      isLocalized{isLocalized},
      dateUnlocked{dateUnlocked},
      imageUnlocked{std::move(imageUnlocked)},
      imageLocked{std::move(imageLocked)},
      isUnlocked{isUnlocked},
      isVisible{isVisible},
      rarity{rarity},
      raritySlug{std::move(raritySlug)},
      backendId{std::move(backendId)} {}

Achievement::Achievement(std::string apiKey)
    : apiKey{std::move(apiKey)}, name{std::string{}}, locale{fundamentals::language::Language::NeutralLanguage} {}

const fundamentals::Optional<std::string>& Achievement::identifier() const { return apiKey ? apiKey : name; }

bool Achievement::hasEqualIdentifier(const Achievement& other) const {
  if (backendId) return other.backendId == backendId;
  if (apiKey) return other.apiKey == apiKey;
  return other.name == name;
}

}  // namespace tavrel::client_base
