#include "fundamentals/scoreboard_type.h"

#include <array>

#include "fundamentals/enum_traits.h"

namespace tavrel::fundamentals {

namespace {

constexpr std::array<std::string_view, 7> scoreboardNames{
    "unknown",       "gamesAcquired", "achievementsTotal", "achievements100", "achievementsLegendary",
    "gameTimeTotal", "gameTime100H"};

}  // namespace

ScoreboardType toScoreboardType(std::string_view text) {
  return enum_traits::valueInSequence<ScoreboardType>("ScoreboardType", scoreboardNames, text);
}

std::ostream& operator<<(std::ostream& stream, ScoreboardType value) {
  return stream << string_algorithms::toString(value);
}

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::string_algorithms {

template <>
std::string toString<ScoreboardType>(const ScoreboardType& value) {
  return enum_traits::nameInSequence("ScoreboardType", scoreboardNames, value);
}

}  // namespace tavrel::fundamentals::string_algorithms
