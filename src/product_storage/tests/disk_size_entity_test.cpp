#include <string>

#include <gtest/gtest.h>

#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "product_storage/disk_size_entity.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"

namespace tavrel::product_storage {
namespace {

using namespace fundamentals::literals;
using Poco::Data::Keywords::now;
using sql_fundamentals::DatabaseOperationResult;

class DiskSizeEntityTest : public sql_fundamentals::test_fixtures::ProductTablesTest {
protected:
  // An installed base product 10 in the test's folder, with DLC 11 installed beside it.
  void installGameWithDlc() {
    session << "INSERT INTO Products (id) VALUES (10);", now;
    session << "INSERT INTO Products (id, parentId) VALUES (11, 10);", now;
    session << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (10, 1, 1);", now;
    session << "INSERT INTO InstalledProducts (productId) VALUES (10), (11);", now;
    session << "INSERT INTO InstalledBaseProducts (productId, generation, languageId, installationPath, "
               "installationId, buildId) VALUES (10, 2, 1, ?, 5, 1);",
        Poco::Data::Keywords::bind(folder.string()), now;
  }

  void addFile(int fileId, int productId, std::initializer_list<int> chunkSizes) {
    session << "INSERT INTO GameFiles (id, installPath, productId, hash, fileAttribute) VALUES (?, ?, ?, 'h', 0);",
        Poco::Data::Keywords::bind(fileId), Poco::Data::Keywords::bind("file" + std::to_string(fileId)),
        Poco::Data::Keywords::bind(productId), now;
    int offset = 0;
    for (const int size : chunkSizes) {
      session << "INSERT INTO GameFileChunkHashes VALUES (?, 'c', 1, 'm', ?, 0, ?);",
          Poco::Data::Keywords::bind(fileId), Poco::Data::Keywords::bind(size), Poco::Data::Keywords::bind(offset++),
          now;
    }
  }

  std::string drive() const { return file_system::determineDeviceName(folder.string()); }
};

TEST_F(DiskSizeEntityTest, StoreReleaseWithoutFilesHasNoSizeNorDrive) {
  installGameWithDlc();
  DiskSizeEntity game("zarn_10"_grk);
  EXPECT_EQ(game.retrieve(session).first, DatabaseOperationResult::Retrieved);
  EXPECT_FALSE(game.diskSize());
  EXPECT_FALSE(game.diskDrive());
}

// The size covers the DLCs; the drive is the base game's whichever file the sum ends with.
TEST_F(DiskSizeEntityTest, StoreReleaseSizeIncludesItsDlcsOnTheBaseGamesDrive) {
  installGameWithDlc();
  addFile(1, 10, {100, 50});
  addFile(2, 11, {7});
  DiskSizeEntity game("zarn_10"_grk);
  session >> game;
  EXPECT_EQ(game.diskSize(), 157u);
  EXPECT_EQ(game.diskDrive(), drive());

  session << "DELETE FROM GameFiles WHERE productId = 10;", now;
  session >> game;
  EXPECT_EQ(game.diskSize(), 7u);
  EXPECT_EQ(game.diskDrive(), drive());
}

TEST_F(DiskSizeEntityTest, StoreReleasesAreNeverStored) {
  const DiskSizeEntity game("zarn_10"_grk, 5u, fundamentals::nullopt);
  EXPECT_EQ(game.store(session),
            std::make_pair(DatabaseOperationResult::InvalidData,
                           std::string("Storing of disk size is only possible for external games.")));
  EXPECT_FALSE(game.exists(session));
  EXPECT_NO_THROW(game.remove(session));
  EXPECT_EQ(rowsIn("DiskSizes"), 0);
  EXPECT_THROW(DiskSizeEntity("generic_1"_grk), error_handling::TracedError);
}

TEST_F(DiskSizeEntityTest, ExternalSizesAreStoredReplacedAndAnnounced) {
  auto queue = communication::MessageQueuesRegistry::Instance().registerQueue<communication::GameDataChangedEvent>(
      communication::MessageQueueId::GameDataChanged);
  const auto key = "steam_730"_grk;
  EXPECT_EQ(DiskSizeEntity(key, 1000u, fundamentals::nullopt).store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(DiskSizeEntity(key, 1000u, fundamentals::nullopt).store(session).first,
            DatabaseOperationResult::AlreadyUpToDate);
  session << DiskSizeEntity(key, 2000u, fundamentals::nullopt);
  DiskSizeEntity read(key);
  ASSERT_TRUE(read.exists(session));
  session >> read;
  EXPECT_EQ(read.diskSize(), 2000u);
  const auto event = queue->tryPop();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->reasons, std::set{client_base::GameDataChangedReason::LocalSizeChanged});

  session << DiskSizeEntity(key);
  session >> read;
  EXPECT_FALSE(read.diskSize());
  sql_fundamentals::deleteEntry(session, read);
  EXPECT_FALSE(read.exists(session));
  communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
}

TEST_F(DiskSizeEntityTest, AllSizesHoldOneEntryPerBaseGameAndEveryExternalRelease) {
  installGameWithDlc();
  addFile(1, 10, {100});
  addFile(2, 11, {7});
  session << "INSERT INTO Products (id) VALUES (20);", now;
  session << "INSERT INTO InstalledProducts (productId) VALUES (20);", now;
  session << DiskSizeEntity("steam_730"_grk, 1000u, fundamentals::nullopt);

  const auto sizes = allDiskSizes(session);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes.at("zarn_10"_grk), DiskSizeEntity("zarn_10"_grk, 107u, drive()));
  EXPECT_EQ(sizes.at("steam_730"_grk), DiskSizeEntity("steam_730"_grk, 1000u, fundamentals::nullopt));
}

}  // namespace
}  // namespace tavrel::product_storage
