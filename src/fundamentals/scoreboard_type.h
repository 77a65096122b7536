#pragma once
// The kinds of scoreboards of a user's profile.
//
//   string_algorithms::toString(ScoreboardType::GameTime100H);  // "gameTime100H"
//   toScoreboardType("achievementsTotal");                     // ScoreboardType::AchievementsTotal

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

enum class ScoreboardType : std::int32_t {
  Unknown = 0,
  GamesAcquired = 1,
  AchievementsTotal = 2,
  Achievements100 = 3,
  AchievementsLegendary = 4,
  GameTimeTotal = 5,
  GameTime100H = 6,
};

// Reads a name exactly; anything else throws `std::logic_error`.
ScoreboardType toScoreboardType(std::string_view text);

std::ostream& operator<<(std::ostream& stream, ScoreboardType value);

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::string_algorithms {
template <>
std::string toString<ScoreboardType>(const ScoreboardType& value);
}  // namespace tavrel::fundamentals::string_algorithms
