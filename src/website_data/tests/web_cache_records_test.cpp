#include "website_data/web_cache_records.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"
#include "website_data/tests/product_database_fixture.h"
#include "website_data/web_cache_resources.h"

namespace tavrel::website_data {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::ProductId;
using product_storage::tavrel_db::TavrelDb;
using sql_fundamentals::DatabaseOperationResult;
using ::testing::HasSubstr;

[[maybe_unused]] const bool webCacheLogging = test_support::startTestLoggerBeforeTests({});

const GameReleaseKey release{ProductId("1000000001")};
const GameReleaseKey otherRelease{ProductId("1000000002")};
constexpr std::uint64_t user = 1234;

class WebCacheRecordsTest : public testing_support::ProductDatabaseTest {
protected:
  void SetUp() override {
    ProductDatabaseTest::SetUp();
    db_ = std::make_unique<TavrelDb>("web cache test");
  }
  void TearDown() override {
    db_.reset();
    std::filesystem::remove_all(root_);
    ProductDatabaseTest::TearDown();
  }

  std::uint64_t count(const std::string& table) {
    std::uint64_t rows = 0;
    sql_fundamentals::ReadStatement(db_->session()) >> ("SELECT COUNT(*) FROM " + table + ";"),
        Poco::Data::Keywords::into(rows), Poco::Data::Keywords::now;
    return rows;
  }

  std::unique_ptr<TavrelDb> db_;
  const std::string root_ = (test_support::temporaryRoot() / "web-cache-records").string();
};

TEST_F(WebCacheRecordsTest, EmptyWebCacheIsListedAndRemovedWithItsResources) {
  auto& session = db_->session();
  EXPECT_FALSE(isWebCacheStored(session, release, user));
  storeEmptyWebCache(session, release, user);
  EXPECT_TRUE(isWebCacheStored(session, release, user));
  EXPECT_TRUE(allWebCacheResources(session, release, user).empty());
  const auto byRelease = allWebCacheResources(session, user);
  ASSERT_EQ(byRelease.size(), 1u);
  EXPECT_TRUE(byRelease.at(release).empty());
  EXPECT_ANY_THROW(storeEmptyWebCache(session, release, user));
  EXPECT_EQ(count("WebCache"), 1u);

  session << WebCacheResource(release, "image/logo", "logo.png", user);
  removeWebCacheResourcesOf(session, release, user);
  EXPECT_EQ(count("WebCacheResources"), 0u);
  storeEmptyWebCache(session, release, user);
  EXPECT_EQ(count("WebCache"), 1u);
  EXPECT_EQ(count("WebCacheResources"), 0u);

  EXPECT_ANY_THROW(storeEmptyWebCache(session, otherRelease, 0));
}

TEST_F(WebCacheRecordsTest, ResourcesAreInsertedUpdatedAndReadBack) {
  auto& session = db_->session();
  const WebCacheResource logo(release, "image/logo", "logo.png", user);
  EXPECT_EQ(logo.store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(logo.store(session).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(WebCacheResource(release, "image/logo", "logo-2.png", user).store(session).first,
            DatabaseOperationResult::Updated);
  EXPECT_EQ(count("WebCacheResources"), 1u);

  WebCacheResource lookup(release, "image/logo", user);
  EXPECT_EQ(lookup.retrieve(session).first, DatabaseOperationResult::Retrieved);
  EXPECT_EQ(lookup.filename(), "logo-2.png");
  WebCacheResource missing(release, "image/cover", user);
  const auto [result, message] = missing.retrieve(session);
  EXPECT_EQ(result, DatabaseOperationResult::MissingEntity);
  EXPECT_EQ(message,
            "Failed to locate web cache resource type 'image/cover' under the release key 'zarn_1000000001' for a user "
            "1234.");

  EXPECT_FALSE(storeResourceInDb(session, release, user,
                                 {.type = "image/logo", .filename = "logo-2.png", .path = {}, .url = {}}));
  EXPECT_TRUE(storeResourceInDb(session, release, user,
                                {.type = "image/logo", .filename = "logo-3.png", .path = {}, .url = {}}));
  EXPECT_TRUE(storeResourceInDb(session, release, user,
                                {.type = "image/cover", .filename = "cover.png", .path = {}, .url = {}}));
  EXPECT_TRUE(storeResourceInDb(session, otherRelease, user,
                                {.type = "image/cover", .filename = "other.png", .path = {}, .url = {}}));
  const auto resources = allWebCacheResources(session, release, user);
  ASSERT_EQ(resources.size(), 2u);
  EXPECT_THAT(resources, ::testing::UnorderedElementsAre(WebCacheResource(release, "image/logo", "logo-3.png", user),
                                                         WebCacheResource(release, "image/cover", "cover.png", user)));
  EXPECT_EQ(allWebCacheResources(session, user).at(otherRelease).size(), 1u);

  WebCacheResource(release, "image/cover", user).remove(session);
  EXPECT_EQ(allWebCacheResources(session, release, user).size(), 1u);
  EXPECT_TRUE(isWebCacheStored(session, release, user));
  EXPECT_TRUE(sql_fundamentals::hasEntry(session, WebCacheResource(release, "image/logo", user)));
}

TEST_F(WebCacheRecordsTest, FolderLayout) {
  EXPECT_EQ(internals::webCacheFolderSuffixFor(true, "production"), "");
  EXPECT_EQ(internals::webCacheFolderSuffixFor(false, "test"), "-test");
  EXPECT_EQ(internals::webCacheFolderSuffixFor(false, "../../x"), "-....x");
  EXPECT_EQ(webCacheFolderSuffix(), "-test");
  EXPECT_EQ(webCachePathForUserData("/cache", user), "/cache/1234-test/user");
  EXPECT_EQ(webCachePathForProduct("/cache", user, release), "/cache/1234-test/zarn/1000000001");
  EXPECT_EQ(webCachePathForProduct("/cache", user, GameReleaseKey(fundamentals::SupportedPlatform("steam"), "a:b*c?")),
            "/cache/1234-test/steam/abc");
  for (const std::string id : {"..", ".", "/", "*"})
    EXPECT_ANY_THROW(
        webCachePathForProduct("/cache", user, GameReleaseKey(fundamentals::SupportedPlatform("steam"), id)))
        << id;
  EXPECT_EQ(resourceManifestFileName, "resources.json");
}

TEST_F(WebCacheRecordsTest, ProductSetReadsRowsAndRemovesEverything) {
  auto& session = db_->session();
  ProductWebCacheResources images(session, root_, release, user);
  images.reload();
  EXPECT_TRUE(images.empty());

  storeEmptyWebCache(session, release, user);
  images.reload();
  EXPECT_TRUE(images.empty());
  session << WebCacheResource(release, "image/logo", "logo.png", user);
  session << WebCacheResource(release, "image/evil", "../../evil.png", user);
  std::filesystem::create_directories(images.fullPath());
  test_support::LogCapture log;
  images.reload();
  EXPECT_EQ(images.resources(),
            (WebCacheResources::Resources{{"image/logo", "file://" + images.fullPath() + "/logo.png"}}));
  EXPECT_EQ(images.value("image/cover"), "");
  EXPECT_THAT(log.lines(), HasSubstr("names no plain file: '../../evil.png'"));

  images.removeAll();
  EXPECT_TRUE(images.empty());
  EXPECT_FALSE(std::filesystem::exists(images.fullPath()));
  EXPECT_TRUE(std::filesystem::exists(root_));
  EXPECT_FALSE(isWebCacheStored(session, release, user));
}

TEST_F(WebCacheRecordsTest, UserSetReadsTheManifest) {
  UserDataWebCacheResources avatars(root_, user);
  test_support::LogCapture log;
  avatars.reload();
  EXPECT_TRUE(avatars.empty());
  EXPECT_THAT(log.lines(), ::testing::Not(HasSubstr("Could not reload")));

  std::filesystem::create_directories(avatars.fullPath());
  const auto manifest = avatars.fullPath() + "/resources.json";
  test_support::writeTextFile(manifest, "not json");
  avatars.reload();
  EXPECT_TRUE(avatars.empty());
  EXPECT_THAT(log.lines(), HasSubstr("Could not reload resources for in '" + avatars.fullPath() + "'."));

  test_support::writeTextFile(
      manifest, R"({"avatar/menu_big_2": "big.png", "avatar/a": "..", "avatar/b": "a\\b.png", "avatar/c": "/etc/x"})");
  avatars.reload();
  EXPECT_EQ(avatars.resources(),
            (WebCacheResources::Resources{{"avatar/menu_big_2", "file://" + avatars.fullPath() + "/big.png"}}));
  EXPECT_EQ(avatars.value("avatar/menu_big_2"), "file://" + avatars.fullPath() + "/big.png");

  avatars.removeAll();
  EXPECT_TRUE(avatars.empty());
  EXPECT_FALSE(std::filesystem::exists(avatars.fullPath()));
  EXPECT_TRUE(std::filesystem::exists(root_));
}

}  // namespace
}  // namespace tavrel::website_data
