#include "fundamentals/scoreboard_type.h"

#include <array>
#include <stdexcept>

#include "fundamentals/enum_traits.h"

namespace tavrel::fundamentals {

namespace {

constexpr std::array<std::string_view, 7> scoreboardNames{
    "unknown",       "gamesAcquired", "achievementsTotal", "achievements100", "achievementsLegendary",
    "gameTimeTotal", "gameTime100H"};

}  // namespace

ScoreboardType toScoreboardType(std::string_view text) {
  for (std::size_t index = 0; index < scoreboardNames.size(); ++index) {
    if (scoreboardNames[index] == text) return static_cast<ScoreboardType>(index);
  }
  throw std::logic_error("Unrecognized ScoreboardType value: " + std::string(text));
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
