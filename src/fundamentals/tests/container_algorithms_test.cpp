#include "fundamentals/container_algorithms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tavrel::fundamentals;

TEST(MapDifferenceTest, KeepsKeysChangedOrInOneMapOnlyWithTheSecondMapsValueOrTheFallback) {
  const std::map<std::string, int> a{{"same", 1}, {"changed", 2}, {"gone", 3}};
  const std::map<std::string, int> b{{"same", 1}, {"changed", 5}, {"new", 7}};
  EXPECT_EQ(container_algorithms::mapDifference(a, b, -1),
            (std::map<std::string, int>{{"changed", 5}, {"gone", -1}, {"new", 7}}));
  EXPECT_TRUE(container_algorithms::mapDifference(a, a, -1).empty());
  EXPECT_TRUE(container_algorithms::mapDifference(std::map<std::string, int>{}, {}, 0).empty());
}
