#include "client_base/achievement.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tavrel::client_base {
namespace {

using fundamentals::nullopt;
using fundamentals::Optional;
using fundamentals::language::Language;

Achievement withIds(Optional<std::string> apiKey, Optional<std::string> name, Optional<std::string> backendId) {
  return Achievement{std::move(apiKey),
                     std::move(name),
                     nullopt,
                     Language::NeutralLanguage,
                     false,
                     nullopt,
                     nullopt,
                     nullopt,
                     false,
                     false,
                     nullopt,
                     nullopt,
                     std::move(backendId)};
}

TEST(Achievement, FromAKeyAlone) {
  const Achievement achievement{"ACH_1"};
  EXPECT_EQ(achievement.identifier(), Optional<std::string>{"ACH_1"});
  EXPECT_EQ(achievement.name, Optional<std::string>{""});
  EXPECT_EQ(achievement.locale, Language::NeutralLanguage);
  EXPECT_FALSE(achievement.description || achievement.dateUnlocked || achievement.rarity || achievement.backendId);
  EXPECT_FALSE(achievement.isLocalized || achievement.isUnlocked || achievement.isVisible);
}

TEST(Achievement, IdentifierFallsBackToTheName) {
  EXPECT_EQ(withIds(nullopt, "Win", nullopt).identifier(), Optional<std::string>{"Win"});
  EXPECT_FALSE(withIds(nullopt, nullopt, nullopt).identifier());
}

TEST(Achievement, EqualIdentifiersFollowTheStrongestIdOfThisOne) {
  EXPECT_TRUE(withIds(nullopt, "Win", nullopt).hasEqualIdentifier(withIds(nullopt, "Win", nullopt)));
  EXPECT_FALSE(withIds(nullopt, "Win", nullopt).hasEqualIdentifier(withIds(nullopt, "Lose", nullopt)));
  EXPECT_TRUE(withIds(nullopt, nullopt, nullopt).hasEqualIdentifier(withIds(nullopt, nullopt, nullopt)));
  EXPECT_FALSE(withIds(nullopt, "Win", nullopt).hasEqualIdentifier(withIds(nullopt, nullopt, nullopt)));

  const auto withBackendId = withIds("KEY", "A", "7");
  const auto withoutBackendId = withIds("KEY", "B", nullopt);
  EXPECT_FALSE(withBackendId.hasEqualIdentifier(withoutBackendId));
  EXPECT_TRUE(withoutBackendId.hasEqualIdentifier(withBackendId));
  EXPECT_TRUE(withBackendId.hasEqualIdentifier(withIds(nullopt, nullopt, "7")));
  EXPECT_FALSE(withIds("KEY", nullopt, nullopt).hasEqualIdentifier(withIds(nullopt, "KEY", nullopt)));
}

TEST(Achievement, EqualityComparesEveryMember) {
  auto first = withIds("KEY", "A", "7");
  auto second = first;
  EXPECT_EQ(first, second);
  second.isVisible = true;
  EXPECT_NE(first, second);
  second = first;
  second.locale = Language{"de-DE"};
  EXPECT_NE(first, second);
  first.rarity = std::nan("");
  second = first;
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace tavrel::client_base
