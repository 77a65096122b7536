#include "peer/tavrel_common/lobby_filter.h"

#include <gtest/gtest.h>

#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common_1_92_2 {
namespace {

std::string Written(const ILobbyFilter& filter) {
  zarn_1_92_2::JsonObject json;
  common::LobbyFilterJsonConverter::Convert(filter, json);
  return json.ToString();
}

TEST(LobbyFilterTest, GettersThatDoNotApplyThrowNotImplemented) {
  const StringLobbyFilter text("mode", "12", COMPARISON_TYPE_NOT_EQUAL);
  const NumericalLobbyFilter number("level", 10, COMPARISON_TYPE_GREATER_OR_EQUAL);
  const NearValueLobbyFilter near("elo", 1500);
  EXPECT_THROW(text.GetIntegerValue(), zarn_1_92_2::NotImplementedError);
  EXPECT_THROW(number.GetStringValue(), zarn_1_92_2::NotImplementedError);
  EXPECT_THROW(near.GetStringValue(), zarn_1_92_2::NotImplementedError);
  try {
    near.GetComparisonType();
    FAIL() << "nothing thrown";
  } catch (const zarn_1_92_2::IError& error) {
    EXPECT_EQ(error.ToString(true), "NotImplementedError");
  }
}

TEST(LobbyFilterTest, EachKindWritesItsJsonForm) {
  EXPECT_EQ(Written(StringLobbyFilter("mode", "12", COMPARISON_TYPE_NOT_EQUAL)),
            "{\"key\":\"mode\",\"type\":\"ne\",\"value\":\"12\"}\n");
  EXPECT_EQ(Written(NumericalLobbyFilter("level", 10, COMPARISON_TYPE_GREATER_OR_EQUAL)),
            "{\"key\":\"level\",\"type\":\"ge\",\"value\":10}\n");
  EXPECT_EQ(Written(NearValueLobbyFilter("elo", -3)), "{\"key\":\"elo\",\"type\":\"~c\",\"value\":-3}\n");
  EXPECT_EQ(Written(NumericalLobbyFilter("x", 1, static_cast<ComparisonType>(6))),
            "{\"key\":\"x\",\"type\":\"\",\"value\":1}\n");
  const char* texts[] = {"eq", "ne", "gt", "ge", "lt", "le"};
  for (int comparison = 0; comparison < 6; ++comparison) {
    EXPECT_NE(Written(NumericalLobbyFilter("x", 1, static_cast<ComparisonType>(comparison))).find(texts[comparison]),
              std::string::npos);
  }
}

TEST(LobbyFilterTest, EqualFiltersAreAllKeptInTheSet) {
  LobbyFilters filters;
  filters.insert(std::make_shared<NumericalLobbyFilter>("level", 10, COMPARISON_TYPE_EQUAL));
  filters.insert(std::make_shared<NumericalLobbyFilter>("level", 10, COMPARISON_TYPE_EQUAL));
  zarn_1_92_2::JsonArray array;
  common::LobbyFiltersJsonConverter::Convert(filters, array);
  EXPECT_EQ(array.ToString(),
            "[{\"key\":\"level\",\"type\":\"eq\",\"value\":10},{\"key\":\"level\",\"type\":\"eq\",\"value\":10}]\n");
  zarn_1_92_2::JsonArray empty;
  common::LobbyFiltersJsonConverter::Convert({}, empty);
  EXPECT_EQ(empty.GetLength(), 0u);
}

TEST(LobbyFilterTest, OrderingByKindKeyValueAndComparison) {
  const StringLobbyFilter text("zzz", "a", COMPARISON_TYPE_EQUAL);
  const NumericalLobbyFilter three("k", 3, COMPARISON_TYPE_LESS);
  const NumericalLobbyFilter five("k", 5, COMPARISON_TYPE_EQUAL);
  const NumericalLobbyFilter fiveGreater("k", 5, COMPARISON_TYPE_GREATER);
  const NumericalLobbyFilter prefix("k", 9, COMPARISON_TYPE_EQUAL);
  const NumericalLobbyFilter longer("kk", -9, COMPARISON_TYPE_EQUAL);
  const NearValueLobbyFilter near("k", 5);
  const NearValueLobbyFilter sameNear("k", 5);

  EXPECT_TRUE(text < three);
  EXPECT_FALSE(three < text);
  EXPECT_TRUE(three < five);
  EXPECT_TRUE(five < fiveGreater);
  EXPECT_TRUE(prefix < longer);
  EXPECT_TRUE(five < near);
  EXPECT_FALSE(near < sameNear);
  EXPECT_FALSE(sameNear < near);
  EXPECT_TRUE(StringLobbyFilter("k", "a", COMPARISON_TYPE_LESS) < StringLobbyFilter("k", "b", COMPARISON_TYPE_EQUAL));
}

}  // namespace
}  // namespace tavrel::common_1_92_2
