#pragma once
// `Achievement`: one achievement of a game as it moves between the store's achievement
// services, the game pieces and the web pages. The members carry the names under which the
// game-pieces data stores them.
//
//   client_base::Achievement achievement{"ACH_1"};   // key only, neutral language
//   if (achievement.hasEqualIdentifier(fromService)) merge(achievement, fromService);

#include <string>

#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"

namespace tavrel::client_base {

struct Achievement {
  Achievement(fundamentals::Optional<std::string> apiKey, fundamentals::Optional<std::string> name,
              fundamentals::Optional<std::string> description, fundamentals::language::Language locale,
              bool isLocalized, fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint> dateUnlocked,
              fundamentals::Optional<std::string> imageUnlocked, fundamentals::Optional<std::string> imageLocked,
              bool isUnlocked, bool isVisible, fundamentals::Optional<double> rarity,
              fundamentals::Optional<std::string> raritySlug, fundamentals::Optional<std::string> backendId);
  // A present empty name, the neutral language, every other member empty or false.
  explicit Achievement(std::string apiKey);

  // The key when there is one, otherwise the name.
  const fundamentals::Optional<std::string>& identifier() const;

  // Decided by this achievement's strongest identifier: its backend id, else its key, else
  // its name. So one without a backend id matches one with it by key, not the other way.
  bool hasEqualIdentifier(const Achievement& other) const;

  // A rarity that is not a number equals nothing.
  bool operator==(const Achievement& other) const = default;

  fundamentals::Optional<std::string> apiKey;
  fundamentals::Optional<std::string> name;
  fundamentals::Optional<std::string> description;
  fundamentals::language::Language locale;
  bool isLocalized = false;
  fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint> dateUnlocked;
  fundamentals::Optional<std::string> imageUnlocked;
  fundamentals::Optional<std::string> imageLocked;
  bool isUnlocked = false;
  bool isVisible = false;
  fundamentals::Optional<double> rarity;
  fundamentals::Optional<std::string> raritySlug;
  fundamentals::Optional<std::string> backendId;
};

}  // namespace tavrel::client_base
