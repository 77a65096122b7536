#include <set>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "client_base/focus_state.h"
#include "client_base/folder_type.h"
#include "client_base/game_data_changed_reason.h"
#include "client_base/product_video.h"

namespace tavrel::client_base {
namespace {

template <typename Call>
std::string logicErrorOf(Call call) {
  try {
    call();
  } catch (const std::logic_error& error) {
    return error.what();
  }
  return "no error";
}

TEST(FocusState, PrintsItsName) {
  std::ostringstream stream;
  stream << FocusState::focused << " " << FocusState::unfocused << " " << FocusState::unknown;
  EXPECT_EQ(stream.str(), "focused unfocused unknown");
  EXPECT_EQ(logicErrorOf([] { (void)fundamentals::string_algorithms::toString(static_cast<FocusState>(3)); }),
            "Unrecognised conversion of the strong enumeration type FocusState(3) to its weak type "
            "mapping.");
}

TEST(FolderType, ReadsAndWritesExactNames) {
  EXPECT_EQ(toFolderType("installation"), FolderType::installation);
  EXPECT_EQ(toFolderType("screenshots"), FolderType::screenshots);
  EXPECT_EQ(fundamentals::string_algorithms::toString(FolderType::screenshots), "screenshots");
  EXPECT_EQ(logicErrorOf([] { (void)toFolderType("Screenshots"); }), "Unrecognized FolderType value: Screenshots");
  EXPECT_EQ(logicErrorOf([] { (void)fundamentals::string_algorithms::toString(static_cast<FolderType>(2)); }),
            "Unrecognised conversion of the strong enumeration type FolderType(2) to its weak type "
            "mapping.");
}

TEST(GameDataChangedReason, NamesAndSets) {
  EXPECT_EQ(fmt::format("{}", GameDataChangedReason::AvailableOperationsChanged), "AvailableOperationsChanged");
  EXPECT_EQ(fmt::format("{}", GameDataChangedReason::LocalSizeChanged), "LocalSizeChanged");
  EXPECT_EQ(fmt::format("{:f}", GameDataChangedReason::GameClosed), "30 (GameClosed)");
  const std::set<GameDataChangedReason> reasons{GameDataChangedReason::GamePlay, GameDataChangedReason::Language};
  EXPECT_EQ(fmt::format("{}", reasons), "{GamePlay, Language}");
  std::ostringstream stream;
  stream << GameDataChangedReason::CloudSaves;
  EXPECT_EQ(stream.str(), "CloudSaves");
  EXPECT_EQ(logicErrorOf([] { (void)fmt::format("{}", static_cast<GameDataChangedReason>(31)); }),
            "Unrecognised conversion of the strong enumeration type GameDataChangedReason(31) to "
            "its weak type mapping.");
}

TEST(ProductVideo, PrintsAbsentValuesAsNull) {
  std::ostringstream stream;
  stream << ProductVideo{"youtube", "abc", std::nullopt, "Trailer"};
  EXPECT_EQ(stream.str(), "'Trailer' - abc@youtube, thumbnailId: <NULL>");
  EXPECT_EQ((ProductVideo{"a", "b", "c", std::nullopt}), (ProductVideo{"a", "b", "c", std::nullopt}));
  EXPECT_NE((ProductVideo{"a", "b", "c", std::nullopt}), (ProductVideo{"a", "b", "c", "d"}));
}

}  // namespace
}  // namespace tavrel::client_base
