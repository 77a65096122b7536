#include <gtest/gtest.h>
#include <json/value.h>

#include <cmath>
#include <memory>
#include <string>

#include "communication_service/tavrel_common/endpoint_provider.h"
#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/tavrel_common/json_converters.h"
#include "communication_service/tavrel_common/remote_configuration_cache_file.h"
#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "tests/support/temporary_root.h"

namespace tavrel::common {
namespace {

using zarn::testing::RecordingLoggerRoot;

zarn::JsonObject Object(const std::string& text) {
  zarn::JsonObject object;
  EXPECT_TRUE(zarn::JsonObject::Parse(text, object)) << text;
  return object;
}

zarn::JsonArray Array(const std::string& text) {
  zarn::JsonArray array;
  EXPECT_TRUE(zarn::JsonArray::Parse(text, array)) << text;
  return array;
}

class Converter : public IEntityIDConverter {
public:
  explicit Converter(std::uint64_t value) : value_(value) {}
  std::uint64_t ToUint64() const override { return value_; }

private:
  std::uint64_t value_;
};

constexpr std::uint64_t kLobbyType = std::uint64_t{1} << 56;
constexpr std::uint64_t kUserType = std::uint64_t{2} << 56;

TEST(EntityIdTest, TypesRealIdsAndConversions) {
  const EntityID user(EntityID::USER, kLobbyType | 12345);
  EXPECT_EQ(user.GetType(), EntityID::USER);
  EXPECT_EQ(user.GetRealID(), 12345u);
  EXPECT_EQ(user.ToString(), "12345");
  EXPECT_FALSE(UserID().IsValid());
  EXPECT_EQ(UserID(), UserID::NULL_ID);
  EXPECT_EQ(UserID().ToString(), "0");
  EXPECT_TRUE(UserID(user).IsValid());

  try {
    UserID lobby{EntityID(kLobbyType | 5)};
    FAIL();
  } catch (const zarn::InvalidArgumentError& error) {
    EXPECT_EQ(std::string(error.GetMsg()),
              "Not the ID of a user while converting from EntityID: value=" + std::to_string(kLobbyType | 5));
  }
  EXPECT_THROW(EntityID(Converter((std::uint64_t{3} << 56) | 1)), zarn::InvalidArgumentError);
  EXPECT_THROW(EntityID(Converter(kUserType)), zarn::InvalidArgumentError);
  EXPECT_THROW(UserID(Converter(kLobbyType | 1)), zarn::InvalidArgumentError);
  EXPECT_EQ(UserID(Converter(kUserType | 9)).GetRealID(), 9u);

  EXPECT_TRUE(EntityID(EntityID::USER, 5) < EntityID(EntityID::USER, 6));
  EXPECT_TRUE(EntityID(EntityID::LOBBY, 999) < EntityID(EntityID::USER, 1));
}

TEST(EntityIdTest, UserIdsParseFromDecimalText) {
  const struct {
    std::string text;
    bool parses;
    std::uint64_t realId;
  } cases[] = {
      {"12345", true, 12345}, {"+12345", true, 12345}, {"-1", true, (std::uint64_t{1} << 56) - 1}, {"", false, 0},
      {" 1", false, 0},       {"1a", false, 0},        {"18446744073709551616", false, 0},
  };
  for (const auto& entry : cases) {
    UserID id(kUserType | 77);
    EXPECT_EQ(UserID::Parse(entry.text, id), entry.parses) << entry.text;
    EXPECT_EQ(id.GetRealID(), entry.parses ? entry.realId : 77u) << entry.text;
    EXPECT_EQ(id.GetType(), EntityID::USER);
  }
}

TEST(GameServiceRecordsTest, EnumerationTextsAchievementsAndContainers) {
  EXPECT_EQ(LeaderboardDefinition::SerializeSortMethod(LeaderboardDefinition::SORT_METHOD_NONE), "");
  EXPECT_EQ(LeaderboardDefinition::SerializeDisplayType(static_cast<LeaderboardDefinition::DisplayType>(4)), "");
  EXPECT_EQ(LeaderboardDefinition::SerializeDisplayType(LeaderboardDefinition::DISPLAY_TYPE_TIME_MILLISECONDS),
            "milliseconds");
  auto sort = LeaderboardDefinition::SORT_METHOD_NONE;
  EXPECT_FALSE(LeaderboardDefinition::ParseSortMethod("ASC", sort));
  EXPECT_TRUE(LeaderboardDefinition::ParseSortMethod("desc", sort));
  EXPECT_EQ(sort, LeaderboardDefinition::SORT_METHOD_DESCENDING);

  UserAchievement first;
  first.SetKey("WIN");
  UserAchievement second = first;
  second.SetUnlockTime(zarn::Time(1000));
  EXPECT_TRUE(second.IsChanged());
  EXPECT_TRUE(first == second);
  second.SetRarity(std::nanf(""));
  EXPECT_FALSE(second == second);

  ContainerInfo container;
  EXPECT_EQ(container.ToString(), "ContainerInfo(quotaBytes=18446744073709551615, quotaUsedBytes=0, justCreated=0)");
  container.SetQuotaAndUsage(100, 150);
  EXPECT_EQ(container.GetFreeBytes(), 0u);
  container.SetQuotaAndUsage(150, 100);
  EXPECT_EQ(container.GetFreeBytes(), 50u);
}

TEST(GameServiceRecordsTest, FileSpecifiersSplitAtTheFirstSlashAndOrderByStorageThenPath) {
  const FileSpecifier built("saves", "dir\\file.sav");
  EXPECT_EQ(built.GetFilePath(), "dir/file.sav");
  EXPECT_EQ(built.ToString(), "saves/dir/file.sav");
  FileSpecifier parsed;
  EXPECT_TRUE(FileSpecifier::Parse("saves/dir/file.sav", parsed));
  EXPECT_EQ(parsed, built);
  for (const char* refused : {"saves/", "/file", "nofolder"}) EXPECT_FALSE(FileSpecifier::Parse(refused, parsed));
  EXPECT_TRUE(FileSpecifier("a", "z") < FileSpecifier("b", "a"));
  EXPECT_TRUE(FileSpecifier("a", "x") < FileSpecifier("a", "xy"));

  FilesMetadata files;
  EXPECT_EQ(files.find(built), files.end());
  files.emplace_back(built);
  files.emplace_back(built);
  files.back().SetFileSize(7);
  EXPECT_EQ(files.find(built), files.begin());
}

TEST(EndpointProviderTest, OverridesLieOverTheTableOfTheEnvironmentAndRegion) {
  auto root = std::make_shared<RecordingLoggerRoot>();
  ConfigEndpointProvider endpoints(root, EnvironmentType::PRODUCTION, RegionType::WORLDWIDE);
  auto content = Object(R"({"gameplay_web_api": {"host": "127.0.0.1"}, "broker": {"host": "b", "ssl": true},
                             "file_storage_web_api": {"host": "f", "port": 8443}})");
  ASSERT_TRUE(endpoints.ReadFromJson(content, false));
  EXPECT_EQ(endpoints.GetGameplayWebApiEndpoint(), zarn::ServiceEndpoint(false, "127.0.0.1", 80));
  EXPECT_EQ(endpoints.GetBrokerEndpoint(), zarn::ServiceEndpoint(true, "b", 443));
  EXPECT_EQ(endpoints.GetFileStorageEndpoint(), zarn::ServiceEndpoint(false, "f", 8443));
  const auto production = EndpointProvider::CreateFor(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE);
  EXPECT_EQ(endpoints.GetAuthEndpoint(), production->GetAuthEndpoint());

  endpoints.ChangeDefaultEndpointProvider(EnvironmentType::TEST, RegionType::CHINA);
  EXPECT_EQ(endpoints.GetGameplayWebApiEndpoint().GetHost(), "127.0.0.1");
  const auto test = EndpointProvider::CreateFor(EnvironmentType::TEST, RegionType::WORLDWIDE);
  EXPECT_EQ(endpoints.GetAuthEndpoint(), test->GetAuthEndpoint());
  EXPECT_NE(test->GetAuthEndpoint(), production->GetAuthEndpoint());
  for (auto environment : {EnvironmentType::PRODUCTION, EnvironmentType::TEST, EnvironmentType::PREPROD}) {
    for (auto region : {RegionType::WORLDWIDE, RegionType::CHINA}) {
      EXPECT_EQ(EndpointProvider::CreateFor(environment, region)->GetCommunicationServiceEndpoint(),
                zarn::ServiceEndpoint(false, "127.0.0.1", 9977));
    }
  }

  auto empty = Object(R"({"broker": {}})");
  EXPECT_FALSE(endpoints.ReadFromJson(empty, false));
  EXPECT_TRUE(endpoints.ReadFromJson(empty, true));
  EXPECT_TRUE(root->Logged("'broker' object was provided, yet it's empty"));
  auto hostless = Object(R"({"broker": {"port": 1}})");
  EXPECT_FALSE(endpoints.ReadFromJson(hostless, false));
  EXPECT_EQ(endpoints.GetBrokerEndpoint().GetHost(), "b");

  EnvironmentType environment = EnvironmentType::TEST;
  EXPECT_FALSE(EnvironmentTypeConverter::ParseEnvironmentType("Production", environment));
  EXPECT_FALSE(EnvironmentTypeConverter::ParseEnvironmentType("preproduction", environment));
  EXPECT_TRUE(EnvironmentTypeConverter::ParseEnvironmentType("preprod", environment));
  EXPECT_EQ(environment, EnvironmentType::PREPROD);
}

TEST(EndpointProviderTest, IniOverridesNeedAHost) {
  tavrel::test_support::TemporaryFolder folder;
  tavrel::test_support::writeTextFile(folder.path() / "service.ini",
                                      "[DEFAULT]\nGameplayWebAPI.host = 127.0.0.1\nGameplayWebAPI.port = 8080\n"
                                      "Broker.ssl = true\nAUTHWEBAPI.HOST = auth.local\nAuthWebAPI.ssl = yes\n");
  auto root = std::make_shared<RecordingLoggerRoot>();
  auto parser = zarn::ConfigParser::Create(root, (folder.path() / "service.ini").string(), "DEFAULT");
  ASSERT_NE(parser, nullptr);
  const zarn::ConfigReader reader(root, parser, "DEFAULT", "", '.');
  ConfigEndpointProvider endpoints(root, EnvironmentType::PRODUCTION, RegionType::WORLDWIDE);
  ASSERT_TRUE(endpoints.ReadFromConfig(reader));
  EXPECT_EQ(endpoints.GetGameplayWebApiEndpoint(), zarn::ServiceEndpoint(false, "127.0.0.1", 8080));
  EXPECT_EQ(endpoints.GetAuthEndpoint(), zarn::ServiceEndpoint(true, "auth.local", 443));
  EXPECT_FALSE(endpoints.GetOverride(BackendService::BROKER).has_value());
}

TEST(JsonConvertersTest, UserStatisticsByValueType) {
  const struct {
    std::string json;
    bool converts;
  } cases[] = {
      {R"({"stat_id":"42","stat_key":"k","increment_only":true,"type":"int","value":-3,"max_value":10})", true},
      {R"({"stat_id":42,"stat_key":"k","increment_only":true,"type":"int","value":1})", false},
      {R"({"stat_id":"1","stat_key":"k","increment_only":false,"type":"Int","value":1})", false},
      {R"({"stat_id":"1","stat_key":"k","increment_only":false,"type":"int","value":2.5})", false},
      {R"({"stat_id":"1","stat_key":"k","increment_only":false,"type":"int","value":3000000000})", false},
      {R"({"stat_id":"1","stat_key":"k","increment_only":false,"type":"avgrate","value":1})", false},
      {R"({"stat_id":"1","stat_key":"k","increment_only":false,"type":"float","value":3,"min_value":null,"window":"x"})",
       true},
  };
  for (const auto& entry : cases) {
    auto object = Object(entry.json);
    UserStat stat;
    EXPECT_EQ(UserStatJsonConverter::Convert(object, stat), entry.converts) << entry.json;
    if (!entry.converts) {
      EXPECT_FALSE(object.GetErrorMessage().empty()) << entry.json;
    }
  }
  auto intStat = Object(std::string(cases[0].json));
  UserStat stat;
  ASSERT_TRUE(UserStatJsonConverter::Convert(intStat, stat));
  EXPECT_EQ(stat.GetID(), UserStatID(42));
  EXPECT_EQ(stat.GetIntValue(), -3);
  EXPECT_EQ(stat.GetIntLimits().defaultValue, 0);
  EXPECT_FALSE(stat.GetIntLimits().minValue.has_value());
  EXPECT_EQ(stat.GetIntLimits().maxValue, 10);
  EXPECT_FALSE(stat.IsChanged());

  UserStatMap stats;
  auto items = Array(std::string("[") + cases[0].json + "," + cases[0].json + R"(,"third"])");
  EXPECT_FALSE(UserStatsJsonConverter::Convert(items, stats));
  EXPECT_EQ(stats.size(), 1u);
}

TEST(JsonConvertersTest, AchievementsUnlockOnlyWithAZeroOffsetTime) {
  const std::string base =
      R"({"achievement_id":"7","achievement_key":"WIN","name":"n","description":"d","image_url_locked":"l",)"
      R"("image_url_unlocked":"u","visible":false,"rarity":0.5,"rarity_level_description":"r","rarity_level_slug":"s")";
  const struct {
    std::string dateMember;
    bool converts;
    std::uint64_t unlock;
  } cases[] = {
      {"", true, 0},
      {R"(,"date_unlocked":null)", true, 0},
      {R"(,"date_unlocked":"2020-05-01T10:00:00Z")", true, 1588327200000000},
      {R"(,"date_unlocked":"2020-05-01T10:00:00+00:00")", true, 1588327200000000},
      {R"(,"date_unlocked":"2020-05-01T12:00:00+02:00")", false, 0},
      {R"(,"date_unlocked":"2020-05-01T10:00")", false, 0},
  };
  for (const auto& entry : cases) {
    auto object = Object(base + entry.dateMember + "}");
    UserAchievement achievement;
    EXPECT_EQ(UserAchievementJsonConverter::Convert(object, achievement), entry.converts) << entry.dateMember;
    if (!entry.converts) continue;
    EXPECT_EQ(achievement.GetUnlockTime().GetMicroseconds(), entry.unlock) << entry.dateMember;
    EXPECT_FALSE(achievement.IsChanged());
  }
  auto response = std::make_shared<UserAchievementsResponse>();
  auto reply = Object(R"({"achievements_mode":"all","items":[]})");
  ASSERT_TRUE(GetUserAchievementsResponseJsonConverter::Convert(reply, response));
  ASSERT_NE(response->GetUserAchievementMap(), nullptr);
  EXPECT_TRUE(response->GetUserAchievementMap()->empty());
}

TEST(JsonConvertersTest, LeaderboardsAndStorageObjects) {
  LeaderboardDefinition definition;
  definition.SetKey("k");
  definition.SetName("n");
  zarn::JsonObject written;
  LeaderboardDefinitionJsonConverter::Convert(definition, written);
  EXPECT_EQ(written.ToString(), "{\"display_type\":\"\",\"key\":\"k\",\"name\":\"n\",\"sort_method\":\"\"}\n");
  definition.SetLeaderboardID(LeaderboardDefinitionID(123));
  LeaderboardDefinitionJsonConverter::Convert(definition, written);
  EXPECT_EQ(written.GetRawValue()["id"].asString(), "123");

  auto badSort = Object(R"({"id":"1","key":"k","name":"n","sort_method":"ascending","display_type":"numeric"})");
  EXPECT_FALSE(LeaderboardDefinitionJsonConverter::Convert(badSort, definition));

  LeaderboardEntries entries;
  auto items = Array(R"([{"rank":2,"score":-1,"user_id":"9","details":"aGk"},{"rank":1,"score":5,"user_id":"9"}])");
  ASSERT_TRUE(LeaderboardEntriesJsonConverter::Convert(items, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].GetDetails(), "hi");
  EXPECT_EQ(entries[0].GetUserID().GetRealID(), 9u);
  EXPECT_TRUE(entries[1].GetDetails().empty());
  for (const char* refused :
       {R"([{"rank":-1,"score":1,"user_id":"9"}])", R"([{"rank":1,"score":1,"user_id":"9","details":"a*"}])"}) {
    auto bad = Array(refused);
    LeaderboardEntries none;
    EXPECT_FALSE(LeaderboardEntriesJsonConverter::Convert(bad, none)) << refused;
  }

  std::vector<FileMetadata> files(5);
  auto listing = Array(R"([{"name":"saves/a\\b.sav","hash":"h","last_modified":"2020-05-01T10:00:00Z"}])");
  ASSERT_TRUE(ObjectsListJsonConverter::Convert(listing, files));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].GetSpecifier().ToString(), "saves/a/b.sav");
  EXPECT_EQ(files[0].GetFileSize(), 0u);
  for (const char* refused : {R"([{"name":"nofolder","hash":"h","last_modified":"2020-05-01T10:00:00Z"}])",
                              R"([{"name":"s/f","hash":"h","last_modified":"2020-05-01T10:00:00+01:00"}])"}) {
    auto bad = Array(refused);
    EXPECT_FALSE(ObjectsListJsonConverter::Convert(bad, files)) << refused;
  }
}

TEST(RemoteConfigurationCacheFileTest, CachedContentIsGivenBackWhileFresh) {
  tavrel::test_support::TemporaryFolder folder;
  auto root = std::make_shared<RecordingLoggerRoot>();
  const std::uint64_t tenOClock = 1588327200000000;
  zarn::testing::FakeTimeProvider clock(tenOClock + 123);
  RemoteConfigurationCacheFile cache(root, folder.string(), "remote_config_cache", zarn::TimeInterval(3600000000),
                                     clock);
  auto content = Object(R"({"a":1,"gone":null})");
  ASSERT_TRUE(cache.Update(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, content));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "remote_config_cache_production_worldwide.json"));

  zarn::JsonObject cached;
  clock.Advance(3600000000 - 123);
  auto written = cache.Get(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, cached);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->GetMicroseconds(), tenOClock);
  EXPECT_EQ(cached.ToString(), "{\"a\":1}\n");
  EXPECT_FALSE(cache.Get(EnvironmentType::TEST, RegionType::WORLDWIDE, cached).has_value());
  clock.Advance(1);
  EXPECT_FALSE(cache.Get(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, cached).has_value());
  EXPECT_TRUE(root->Logged("Cached content too old; filePath="));

  zarn::testing::FakeTimeProvider earlier(tenOClock - 1000000);
  RemoteConfigurationCacheFile early(root, folder.string(), "remote_config_cache", zarn::TimeInterval(3600000000),
                                     earlier);
  EXPECT_FALSE(early.Get(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, cached).has_value());
  EXPECT_TRUE(root->Logged("Cached content from future"));
}

}  // namespace
}  // namespace tavrel::common
