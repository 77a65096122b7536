#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/product_id.h"
#include "fundamentals/product_type.h"
#include "fundamentals/supported_platform.h"
#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::fundamentals {
namespace {

using namespace literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs `action` and returns the message of the `TracedError` it throws.
template <typename Action>
std::string tracedMessage(Action action) {
  try {
    action();
  } catch (const error_handling::TracedError& error) {
    return error.message();
  }
  ADD_FAILURE() << "no TracedError was thrown";
  return {};
}

template <typename Action>
std::string logicErrorText(Action action) {
  try {
    action();
  } catch (const std::logic_error& error) {
    return error.what();
  }
  ADD_FAILURE() << "no std::logic_error was thrown";
  return {};
}

TEST(GameReleaseKeyTest, ParsesAndWritesTheTextForm) {
  struct Case {
    std::string text;
    std::string platform;
    std::string id;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"zarn_42", "zarn", "42", "zarn_42"},      {"epic_ab_cd", "epic", "ab_cd", "epic_ab_cd"},
      {"steam_ 42 ", "steam", "42", "steam_42"}, {" steam_42", " steam", "42", " steam_42"},
      {"Steam_42", "Steam", "42", "Steam_42"},
  };
  for (const auto& testCase : cases) {
    const GameReleaseKey key(testCase.text);
    EXPECT_EQ(key.platform().str(), testCase.platform) << testCase.text;
    EXPECT_EQ(key.platformProductId(), testCase.id) << testCase.text;
    EXPECT_EQ(key.str(), testCase.written) << testCase.text;
  }
  EXPECT_NE("Steam_42"_grk, "steam_42"_grk);
  EXPECT_EQ(ProductId("zarn_42"_grk), "42"_prodId);

  std::ostringstream stream;
  stream << "steam_730"_grk;
  EXPECT_EQ(stream.str(), "steam_730");
  EXPECT_EQ(fmt::format("[{:>10}]", "steam_730"_grk), "[ steam_730]");
  EXPECT_EQ(std::move(GameReleaseKey("epic_x")).platformProductId(), "x");
}

TEST(GameReleaseKeyTest, MalformedKeysThrowTheirMessages) {
  EXPECT_EQ(tracedMessage([] { GameReleaseKey("steam"); }),
            "The game release key 'steam' is malformed. Expected 'platform_id'.");
  EXPECT_EQ(tracedMessage([] { GameReleaseKey(""); }), "The game release key '' is malformed. Expected 'platform_id'.");
  EXPECT_EQ(tracedMessage([] { GameReleaseKey("steam_"); }),
            "The game release key 'steam_' cannot have an empty platform product ID.");
  EXPECT_EQ(tracedMessage([] { GameReleaseKey("steam_  "); }),
            "The game release key 'steam_  ' cannot have an empty platform product ID.");
  EXPECT_EQ(tracedMessage([] { GameReleaseKey("steam"_platform, "  "); }),
            "The game release key cannot have an empty platform product ID on the platform 'steam'.");

  try {
    GameReleaseKey("_12");
    FAIL() << "no error";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "The game release key '_12' has an unknown platform.");
    ASSERT_EQ(error.rootTypes().size(), 1u);
    EXPECT_EQ(error.rootTypes().front(), std::type_index(typeid(error_handling::TracedError)));
    EXPECT_THAT(error.what(), HasSubstr("Supported platform value cannot be empty"));
  }
}

TEST(GameReleaseKeyTest, DefaultAndEmptyProductIdKeysAreUnknown) {
  const GameReleaseKey fromEmpty{ProductId()};
  EXPECT_EQ(fromEmpty, GameReleaseKey());
  EXPECT_EQ(fromEmpty.platform(), known_platform::Unknown);
  EXPECT_EQ(fromEmpty.platformProductId(), "");
  EXPECT_EQ(fromEmpty.str(), "unknown_");
  EXPECT_THROW(GameReleaseKey(fromEmpty.str()), error_handling::TracedError);

  const GameReleaseKey store("0042"_prodId);
  EXPECT_EQ(store.platform(), known_platform::Zarn);
  EXPECT_EQ(store.platformProductId(), "0042");
}

TEST(GameReleaseKeyTest, ConversionsBetweenTextsKeysAndProductIds) {
  EXPECT_EQ(toGameReleaseKey("12"), "zarn_12"_grk);
  EXPECT_EQ(toGameReleaseKey("steam_730"), "steam_730"_grk);
  for (const std::string text : {"", "abc", " 12", "12a"}) {
    EXPECT_EQ(tracedMessage([&] { toGameReleaseKey(text); }),
              "The given key, '" + text + "', is neither a GRK nor ZARN product ID.");
    EXPECT_FALSE(tryToGameReleaseKey(text).has_value()) << text;
  }
  EXPECT_EQ(tryToGameReleaseKey("7"), "zarn_7"_grk);

  EXPECT_EQ(tracedMessage([] { ProductId("steam_730"_grk); }),
            "Trying to convert non-ZARN GRK 'steam_730' to product ID");
  EXPECT_FALSE(tryToProductId("steam_730"_grk).has_value());
  EXPECT_EQ(tryToProductId("zarn_730"_grk), "730"_prodId);

  const std::set<ProductId> ids = {"9"_prodId, "100"_prodId, "10"_prodId};
  EXPECT_THAT(ids, ElementsAre("10"_prodId, "100"_prodId, "9"_prodId));
  EXPECT_THAT(toGameReleaseKeyVector(ids), ElementsAre("zarn_10"_grk, "zarn_100"_grk, "zarn_9"_grk));
}

TEST(GameReleaseKeyTest, OrdersByPlatformThenIdAndHashesTheText) {
  EXPECT_LT("epic_9"_grk, "steam_1"_grk);
  EXPECT_LT("steam_10"_grk, "steam_9"_grk);
  EXPECT_EQ(std::hash<GameReleaseKey>{}("steam_730"_grk), std::hash<std::string>{}("steam_730"));
  const std::unordered_set<GameReleaseKey> keys = {"steam_1"_grk, "steam_1"_grk, "zarn_1"_grk};
  EXPECT_EQ(keys.size(), 2u);
}

TEST(ProductIdTest, TextValueAndOrder) {
  EXPECT_TRUE(ProductId().empty());
  EXPECT_TRUE(ProductId::Empty.empty());
  EXPECT_EQ(ProductId(std::uint64_t{0}).str(), "0");
  EXPECT_EQ((1207658924_prodId).str(), "1207658924");
  EXPECT_EQ(ProductId(std::numeric_limits<std::uint64_t>::max()).str(), "18446744073709551615");
  EXPECT_STREQ("abc"_prodId.c_str(), "abc");
  ProductId id;
  id = std::string("5");
  EXPECT_EQ(id, "5"_prodId);
  EXPECT_LT("100"_prodId, "99"_prodId);
  EXPECT_LT("1"_prodId, "10"_prodId);
  EXPECT_EQ(fmt::format("[{:<4}]", "42"_prodId), "[42  ]");
  std::ostringstream stream;
  stream << "42"_prodId;
  EXPECT_EQ(stream.str(), "42");
}

TEST(ProductIdTest, AsNumberAcceptsOnlyPlainDecimalNumbers) {
  EXPECT_EQ("12"_prodId.asNumber(), 12u);
  EXPECT_EQ("0"_prodId.asNumber(), 0u);
  EXPECT_EQ("18446744073709551615"_prodId.asNumber(), std::numeric_limits<std::uint64_t>::max());
  // Trailing letters, signs and white space would silently name another product.
  for (const std::string text : {"", "12abc", "-1", "+1", " 12", "abc", "18446744073709551616"}) {
    EXPECT_THAT(logicErrorText([&] { ProductId(text).asNumber(); }),
                HasSubstr("Failed to convert '" + text + "' to a number: "))
        << text;
  }
}

TEST(ProductIdTest, HashesAsNumberOrAsTextWithAWarning) {
  test_support::TemporaryFolder folder;
  service_library::Logger::Start("Test", folder.string() + "/test.log", "1.0", "today", {}, 6, 1, 1,
                                 service_library::ConsoleChannelStream::NoConsole, false);
  EXPECT_EQ(std::hash<ProductId>{}("42"_prodId), 42u);
  EXPECT_THAT(service_library::Logger::GetRecentLogs(), ::testing::Not(HasSubstr("Failed to hash numeric product ID")));
  EXPECT_EQ(std::hash<ProductId>{}("abc"_prodId), std::hash<std::string>{}("abc"));
  EXPECT_THAT(service_library::Logger::GetRecentLogs(),
              HasSubstr("Failed to hash numeric product ID, hashing as a string instead. Failed to convert 'abc'"));
}

TEST(SupportedPlatformTest, CodesAndEmptyCodeRefused) {
  EXPECT_EQ(SupportedPlatform().str(), "unknown");
  EXPECT_EQ(SupportedPlatform::create("steam"), "steam"_platform);
  const std::string code = "epic";
  EXPECT_EQ(SupportedPlatform(code), known_platform::Epic);
  for (const auto& make : std::vector<std::function<void()>>{
           [] { SupportedPlatform{std::string()}; },
           [] {
             const std::string empty;
             SupportedPlatform{empty};
           },
           [] { SupportedPlatform::create(""); },
           [] { (void)""_platform; },
       }) {
    EXPECT_EQ(tracedMessage(make), "Supported platform value cannot be empty");
  }
  EXPECT_EQ(fmt::format("{:>6}", "psn"_platform), "   psn");
  EXPECT_EQ(std::hash<SupportedPlatform>{}("psn"_platform), std::hash<std::string>{}("psn"));
  EXPECT_EQ(known_platform::Generic.str(), "generic");
  EXPECT_EQ(known_platform::Test.str(), "test");
  EXPECT_EQ(known_platform::XboxOne.str(), "xboxone");
}

TEST(SupportedPlatformTest, KnownPlatformListAndExternalPlatforms) {
  const auto& platforms = allSupportedPlatforms();
  ASSERT_EQ(platforms.size(), 88u);
  EXPECT_EQ(&platforms, &allSupportedPlatforms());
  const std::vector<std::string> firstFive = {"zarn", "generic", "xboxone", "test", "epic"};
  for (std::size_t index = 0; index < firstFive.size(); ++index) {
    EXPECT_EQ(platforms[index].str(), firstFive[index]);
  }
  EXPECT_EQ(platforms.back().str(), "eaApp");
  const std::set<SupportedPlatform> distinct(platforms.begin(), platforms.end());
  EXPECT_EQ(distinct.size(), 88u);
  EXPECT_EQ(distinct.count(known_platform::Unknown), 0u);

  for (const auto* code : {"zarn", "generic", "unknown"}) {
    EXPECT_FALSE(isValidExternalPlatform(SupportedPlatform(std::string(code)))) << code;
  }
  for (const auto* code : {"test", "steam", "xboxone", "epic", "notInTheList"}) {
    EXPECT_TRUE(isValidExternalPlatform(SupportedPlatform(std::string(code)))) << code;
  }
}

TEST(ProductTypeTest, NamesBothWays) {
  const std::vector<std::pair<std::string, ProductType>> names = {{"game", ProductType::game},
                                                                  {"dlc", ProductType::dlc},
                                                                  {"pack", ProductType::pack},
                                                                  {"unknown", ProductType::unknown}};
  for (const auto& [name, type] : names) {
    EXPECT_EQ(toProductType(name), type);
    EXPECT_EQ(string_algorithms::toString(type), name);
  }
  EXPECT_EQ(toProductType("Game"), ProductType::unknown);
  EXPECT_EQ(toProductType(""), ProductType::unknown);
  EXPECT_EQ(logicErrorText([] { string_algorithms::toString(static_cast<ProductType>(7)); }),
            "Unrecognised conversion of the strong enumeration type ProductType(7) to its weak type mapping.");
}

}  // namespace
}  // namespace tavrel::fundamentals
