#include "communication_service/service/db/local_storage_manager.h"

#include <gtest/gtest.h>

#include "communication_service/service/application.h"
#include "communication_service/zarn_utils/error.h"
#include "tests/support/temporary_root.h"

namespace tavrel::communication_service {
namespace {

namespace fs = std::filesystem;
using db::LocalStorageManager;

class LocalStorageManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::writeTextFile(configFolder.path() / "TavrelCommunicationService.json",
                                R"({"content": {"local_app_data_path": ")" + appData.string() + R"("}})");
    ASSERT_TRUE(Application::GetMutableInstance().Initialize("1234", "secret", configFolder.string()));
  }
  void TearDown() override { Application::Clean(); }

  fs::path Games() const { return appData.path() / "ZARN.com" / "Tavrel" / "Applications"; }

  test_support::TemporaryFolder configFolder;
  test_support::TemporaryFolder appData;
  const common::UserID user{common::EntityID(common::EntityID::USER, 46)};
};

TEST_F(LocalStorageManagerTest, PathsOfANewGameAndUser) {
  const auto gameplay = LocalStorageManager::PrepareGameplayDatabasePath(user, "game1");
  EXPECT_EQ(gameplay.ToString(), (Games() / "game1" / "Gameplay" / "46" / "gameplay.db").string());
  EXPECT_TRUE(fs::is_directory(Games() / "game1" / "Gameplay" / "46"));
  EXPECT_FALSE(fs::exists(gameplay.ToString()));

  EXPECT_EQ(LocalStorageManager::PrepareCloudStorageDatabasePath(user, "game1").ToString(),
            (Games() / "game1" / "Storage" / "Users" / "46" / "storage.db").string());
  const auto shared = LocalStorageManager::PrepareCloudStorageFilesFolder(user, "game1");
  EXPECT_EQ(shared.ToString(), (Games() / "game1" / "Storage" / "Shared" / "Files").string());
  EXPECT_TRUE(fs::is_directory(shared.ToString()));
  EXPECT_EQ(LocalStorageManager::PrepareCloudStorageFilesFolder(
                common::UserID(common::EntityID(common::EntityID::USER, 7)), "game1")
                .ToString(),
            shared.ToString());
}

TEST_F(LocalStorageManagerTest, OlderGameplayFoldersMoveIntoPlace) {
  const auto old = appData.path() / "TavrelCommunicationService";
  test_support::writeTextFile(old / "46" / "game1" / "gameplay.db", "second");
  test_support::writeTextFile(old / "game1" / "gameplay.db", "first");
  const auto path = LocalStorageManager::PrepareGameplayDatabasePath(user, "game1");
  EXPECT_EQ(test_support::readTextFile(path.ToString()), "second");
  EXPECT_FALSE(fs::exists(old / "46" / "game1"));
  EXPECT_TRUE(fs::exists(old / "game1" / "gameplay.db")) << "the first layout stays beside a moved second one";

  test_support::writeTextFile(old / "game2" / "gameplay.db", "first");
  EXPECT_EQ(test_support::readTextFile(LocalStorageManager::PrepareGameplayDatabasePath(user, "game2").ToString()),
            "first");

  // Once the current folder exists, older ones are not looked at.
  test_support::writeTextFile(old / "46" / "game1" / "gameplay.db", "newer");
  EXPECT_EQ(test_support::readTextFile(LocalStorageManager::PrepareGameplayDatabasePath(user, "game1").ToString()),
            "second");
}

TEST_F(LocalStorageManagerTest, ClientIdsThatAreNoPlainFolderNameAreRefused) {
  const std::string refused[] = {"", ".", "..", "../x", "a/b", "/abs", "a\\b", std::string("a\0b", 3)};
  for (const auto& clientId : refused) {
    SCOPED_TRACE(clientId);
    EXPECT_FALSE(LocalStorageManager::IsPlainClientID(clientId));
    EXPECT_THROW(LocalStorageManager::PrepareGameplayDatabasePath(user, clientId), zarn::RuntimeError);
    EXPECT_THROW(LocalStorageManager::PrepareCloudStorageDatabasePath(user, clientId), zarn::RuntimeError);
    EXPECT_THROW(LocalStorageManager::PrepareCloudStorageFilesFolder(user, clientId), zarn::RuntimeError);
  }
  EXPECT_FALSE(fs::exists(appData.path() / "ZARN.com" / "Tavrel" / "x"));
  EXPECT_TRUE(LocalStorageManager::IsPlainClientID("50225266424144145"));
}

TEST(NullCloudStorageMetadataDatabaseTest, ListsNothingAndAcceptsEverything) {
  auto& null = db::NullCloudStorageMetadataDatabase::instance;
  common::FilesMetadata output;
  output.push_back(common::FileMetadata(common::FileSpecifier("s", "f")));
  output.GetStorageNameTimes()["s"] = zarn::Time(5);
  EXPECT_TRUE(null.FindAllByStorages({}, output));
  EXPECT_TRUE(output.empty());
  EXPECT_TRUE(output.GetStorageNameTimes().empty());
  common::FileMetadata record(common::FileSpecifier("keep", "me"));
  EXPECT_FALSE(null.FindFileMetadata(common::FileSpecifier("s", "f"), record));
  EXPECT_EQ(record.GetSpecifier().GetStorageName(), "keep");
  EXPECT_TRUE(null.MarkForDeferredDeletion(common::FileSpecifier("s", "f"), zarn::Time(1)));
}

}  // namespace
}  // namespace tavrel::communication_service
