#include <string>
#include <vector>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "user_library/game_pieces_actions.h"
#include "user_library/game_pieces_requests.h"

namespace tavrel::user_library {
namespace {

using fundamentals::GameReleaseKey;
using testing::HasSubstr;

internals::GamePiecesPushRequest readPush(const std::string& overrides, bool set) {
  const auto arguments =
      Poco::JSON::Parser().parse(R"({"overrides": )" + overrides + "}").extract<Poco::JSON::Object::Ptr>();
  return createGamePiecesPushRequest(*arguments, set);
}

TEST(GamePiecesPushRequestTest, SetKeepsTheFirstValueAndArraysWin) {
  const auto request = readPush(R"([
      {"pieceId": "title", "gameReleaseKey": "zarn_1", "override": {"title": "A"}},
      {"pieceId": "title", "gameReleaseKey": "zarn_1", "override": {"title": "B"}},
      {"pieceId": "myRating", "gameReleaseKey": "zarn_9", "gameReleaseKeys": ["steam_2", "steam_3"], "override": "{}"},
      {"pieceId": 7, "gameReleaseKey": "zarn_4", "gameReleaseKeys": "none", "override": {}},
      {"pieceId": "myTags", "gameReleaseKeys": ["steam_5"], "override": {"tags": []}, "unsetKeys": 3}])",
                                true);
  EXPECT_THAT(request.values.at(GameReleaseKey("zarn_1")).at("title"), HasSubstr(R"("A")"));
  EXPECT_EQ(request.keys, (std::vector<GameReleaseKey>{GameReleaseKey("steam_2"), GameReleaseKey("steam_3"),
                                                       GameReleaseKey("steam_5")}));
  const auto& grouped = request.values.at(GameReleaseKey("steam_2"));
  EXPECT_EQ(grouped.size(), 2u);
  EXPECT_TRUE(grouped.contains("myTags"));
  EXPECT_TRUE(request.values.at(GameReleaseKey("zarn_4")).contains("7"));
  EXPECT_FALSE(request.values.contains(GameReleaseKey("zarn_9")));
  EXPECT_TRUE(request.unset.empty());
}

TEST(GamePiecesPushRequestTest, UnsetCollectsKeysAndKeepsAnEmptySet) {
  const auto request = readPush(R"([
      {"pieceId": "meta", "gameReleaseKey": "zarn_1", "unsetKeys": ["genres", "themes", "genres"]},
      {"pieceId": "title", "gameReleaseKey": "zarn_1", "unsetKeys": []}])",
                                false);
  const auto& ofRelease = request.unset.at(GameReleaseKey("zarn_1"));
  EXPECT_EQ(ofRelease.at("meta"), (std::unordered_set<std::string>{"genres", "themes"}));
  EXPECT_TRUE(ofRelease.at("title").empty());
  EXPECT_TRUE(request.values.empty());
  EXPECT_TRUE(readPush("[]", false).unset.empty());
}

TEST(GamePiecesPushRequestTest, MalformedOverridesAreRefused) {
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"null", true, "JSON Field 'overrides' is null (or does not exist). SetGamePieceOverrides command: "},
      {R"([{"gameReleaseKey": "zarn_1", "override": {}}])", true,
       "JSON Field 'pieceId' is null (or does not exist). Game piece override: "},
      {R"([{"pieceId": "title", "override": {}}])", true,
       "Command does not include gameReleaseKey or gameReleaseKeys field"},
      // An empty array before any other names no release.
      {R"([{"pieceId": "title", "gameReleaseKeys": [], "gameReleaseKey": "zarn_1", "override": {}}])", true,
       "Command does not include gameReleaseKey or gameReleaseKeys field"},
      {R"([{"pieceId": "title", "gameReleaseKey": "zarn_1"}])", true,
       "JSON Field 'override' is null (or does not exist). Game piece override: "},
      {R"([{"pieceId": "title", "gameReleaseKey": "zarn_1"}])", false,
       "JSON Field 'unsetKeys' is null (or does not exist). Game piece override: "},
      {R"([{"pieceId": "title", "gameReleaseKey": "zarn_1", "unsetKeys": [1]}])", false,
       "'UnsetGamePieceOverrides' JSON malformed: "},
      {R"([{"pieceId": "title", "gameReleaseKeys": [5], "override": {}}])", true,
       "'SetGamePieceOverrides' JSON malformed: "},
      {R"(["title"])", true, "'SetGamePieceOverrides' JSON malformed: "},
      {R"([{"pieceId": "title", "gameReleaseKey": "nokey", "override": {}}])", true, "nokey"},
  };
  for (const auto& [overrides, set, message] : cases) {
    SCOPED_TRACE(overrides);
    try {
      readPush(overrides, set);
      ADD_FAILURE() << "accepted";
    } catch (const error_handling::TracedError& error) {
      EXPECT_THAT(error.message(), HasSubstr(message));
    }
  }
  // An empty array after an earlier list uses that list's first key.
  const auto request = readPush(R"([{"pieceId": "title", "gameReleaseKeys": ["zarn_2"], "override": {}},
                                    {"pieceId": "summary", "gameReleaseKeys": [], "override": {}}])",
                                true);
  EXPECT_EQ(request.values.at(GameReleaseKey("zarn_2")).size(), 2u);
}

TEST(GamePiecesPushRequestTest, OverrideActionClonesItsRequest) {
  OverrideGamePiecesAction action(
      readPush(R"([{"pieceId": "title", "gameReleaseKey": "zarn_1", "override": {}}])", true));
  const auto copy = action.clone();
  const auto& cloned = dynamic_cast<const OverrideGamePiecesAction&>(*copy);
  EXPECT_NE(&cloned.request(), &action.request());
  EXPECT_EQ(cloned.request().values, action.request().values);
}

}  // namespace
}  // namespace tavrel::user_library
