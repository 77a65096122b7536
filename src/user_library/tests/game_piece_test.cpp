#include "user_library/game_piece.h"

#include <sstream>
#include <unordered_set>

#include <gtest/gtest.h>

namespace tavrel::user_library::internals {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::language::Language;

class TestUserPiece : public UserGamePiece {
public:
  TestUserPiece(GameReleaseKey key, std::uint64_t userId) : UserGamePiece(std::move(key), userId, nullptr) {}
  const std::string& identifier() const override { return name_; }
  void accept(GamePieceVisitorInterface&) override {}

private:
  std::string name_ = "myRating";
};

class TestLocalizedPiece : public GamePiece, public addons::WithLocalization {
public:
  explicit TestLocalizedPiece(GameReleaseKey key)
      : GamePiece(std::move(key), nullptr), WithLocalization(Language::UnknownLanguage) {}
  const std::string& identifier() const override { return name_; }
  void accept(GamePieceVisitorInterface&) override {}

private:
  std::string name_ = "storeTags";
};

std::unique_ptr<data_pieces::DataPieceValue> someValue() {
  return std::make_unique<data_pieces::UniversalPieceValue>("{}");
}

TEST(GamePieceTest, UserAndLanguageMustBeSetBeforeAValueCounts) {
  TestUserPiece user(GameReleaseKey("zarn_1"), 0);
  user.storeValue(someValue());
  EXPECT_FALSE(user.hasValue());
  user.setUserId(7);
  EXPECT_TRUE(user.hasValue());

  TestLocalizedPiece localized(GameReleaseKey("zarn_1"));
  localized.storeValue(someValue());
  EXPECT_FALSE(localized.hasValue());
  localized.language = Language("de-DE");
  EXPECT_TRUE(localized.hasValue());

  UnknownGamePiece plain(GameReleaseKey("zarn_1"), "cloudSaves");
  EXPECT_FALSE(plain.hasValue());
  plain.storeValue(someValue());
  EXPECT_TRUE(plain.hasValue());
}

TEST(GamePieceTest, FullIdsCompareHashAndPrint) {
  const GameReleaseKey key("steam_730");
  const GamePieceFullId plain = UnknownGamePiece(key, "myRating").fullId();
  const GamePieceFullId user0 = TestUserPiece(key, 0).fullId();
  const GamePieceFullId user5 = TestUserPiece(key, 5).fullId();
  const GamePieceFullId user6 = TestUserPiece(key, 6).fullId();
  const std::hash<GamePieceFullId> hash;

  EXPECT_EQ(fundamentals::Optional<std::uint64_t>(0), user0.userId);
  EXPECT_FALSE(plain == user0);
  EXPECT_EQ(hash(plain), hash(user0));
  EXPECT_FALSE(user5 == user6);
  EXPECT_EQ(hash(user5) ^ hash(user6), std::size_t{5 ^ 6});
  EXPECT_TRUE(user5 == TestUserPiece(key, 5).fullId());
  EXPECT_FALSE(plain == UnknownGamePiece(GameReleaseKey("steam_731"), "myRating").fullId());
  EXPECT_EQ(3u, (std::unordered_set<GamePieceFullId>{plain, user0, user5, plain}.size()));

  EXPECT_EQ("GamePieceId: { key: 'steam_730', type: 'myRating', userId: '<NULL>' }", fmt::format("{}", plain));
  std::ostringstream stream;
  stream << user5;
  EXPECT_EQ("GamePieceId: { key: 'steam_730', type: 'myRating', userId: '5' }", stream.str());
}

class UnknownCounter : public GamePieceVisitor {
public:
  void visit(UnknownGamePiece& piece) override { names.push_back(piece.identifier()); }
  std::vector<std::string> names;
};

TEST(GamePieceTest, AnUnknownPieceKeepsItsNameAndReachesItsOwnOverload) {
  UnknownGamePiece piece(GameReleaseKey("zarn_2"), "cloudSaves");
  EXPECT_EQ("cloudSaves", piece.identifier());
  EXPECT_EQ("cloudSaves", piece.fullId().type);
  UnknownCounter counter;
  counter.process(piece);
  EXPECT_EQ(std::vector<std::string>{"cloudSaves"}, counter.names);
  GamePieceVisitor passThrough;
  passThrough.process(piece);
  EXPECT_FALSE(piece.hasValue());
}

}  // namespace
}  // namespace tavrel::user_library::internals
