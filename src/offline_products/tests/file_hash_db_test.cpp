#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content_system/product_contents.h"
#include "fundamentals/abort_signal.h"
#include "offline_products/file_hash_db.h"
#include "offline_products/tests/game_folder_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::offline_products {
namespace {

using testing::HasSubstr;
using testing_support::writeHashDb;

const std::string md5A(32, 'a');
const std::string md5B(32, 'b');

TEST(HashDatabase, ImportsEntriesUnderPreparedPathsAndSkipsUnusableOnes) {
  test_support::TemporaryFolder folder;
  const auto archive =
      writeHashDb(folder.path() / "zarngame-42.hashdb", 5,
                  {{"bin\\game", md5A}, {"/data/a.pak", md5B}, {"", md5A}, {"../../etc/passwd", md5A}});
  test_support::LogCapture log;
  FileHashDb table;
  EXPECT_EQ(table.fileHash("bin/game"), fundamentals::nullopt);
  EXPECT_TRUE(table.import(archive));
  EXPECT_EQ(table.allFileHashes().size(), 2u);
  EXPECT_EQ(table.fileHash("bin/game"), md5A);
  EXPECT_EQ(table.fileHash("/bin\\game"), md5A);
  EXPECT_EQ(table.fileHash("data/a.pak"), md5B);
  EXPECT_EQ(table.fileHash("../../etc/passwd"), fundamentals::nullopt);
  EXPECT_THAT(log.lines(), HasSubstr("only 2 files were read, while the file contains 5 entries."));

  // A later database's hash replaces the earlier one.
  EXPECT_TRUE(table.import(writeHashDb(folder.path() / "second.hashdb", 1, {{"bin/game", md5B}})));
  EXPECT_EQ(table.fileHash("bin/game"), md5B);
}

TEST(HashDatabase, RefusesMissingDamagedAndEmptyDatabases) {
  test_support::TemporaryFolder folder;
  std::ofstream(folder.path() / "broken.hashdb") << "not a zip";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "path to file is empty."},
      {(folder.path() / "missing.hashdb").string(), "does not exist."},
      {(folder.path() / "broken.hashdb").string(), "Failed to extract hashdb file: "},
      {writeHashDb(folder.path() / "zero.hashdb", 0, {{"a", md5A}}), "contains an entry count of 0"},
  };
  for (const auto& [path, expected] : cases) {
    test_support::LogCapture log;
    FileHashDb table;
    EXPECT_FALSE(table.import(path)) << path;
    EXPECT_TRUE(table.allFileHashes().empty());
    EXPECT_THAT(log.lines(), HasSubstr(expected)) << path;
  }
}

TEST(HashDatabase, ImportsEveryDatabaseOfAFolderByProductAndMakesContentsOfThem) {
  test_support::TemporaryFolder folder;
  writeHashDb(folder.path() / "zarngame-42.hashdb", 1, {{"bin/game", md5A}});
  std::ofstream(folder.path() / "zarngame-43.hashdb") << "damaged";
  std::filesystem::create_directories(folder.path() / "sub");
  writeHashDb(folder.path() / "sub" / "zarngame-44.hashdb", 1, {{"x", md5A}});

  fundamentals::AbortSignal abort;
  const auto tables = importProductHashDbs(folder.string(), abort);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables.at(fundamentals::GameReleaseKey("zarn_42")).fileHash("bin/game"), md5A);
  EXPECT_TRUE(tables.at(fundamentals::GameReleaseKey("zarn_43")).allFileHashes().empty());

  const auto contents = synthesizeProductContentsFromHashDbs(fundamentals::GameReleaseKey("zarn_43"), tables, abort);
  EXPECT_EQ(contents.productId(), fundamentals::ProductId("43"));
  EXPECT_EQ(contents.buildId(), 0u);
  EXPECT_TRUE(contents.baseFiles().empty());
  ASSERT_EQ(contents.dlcs().count(fundamentals::ProductId("42")), 1u);
  const auto& dlcFiles = contents.dlcs().at(fundamentals::ProductId("42"));
  ASSERT_EQ(dlcFiles.size(), 1u);
  EXPECT_EQ(dlcFiles[0]->installPathFileName(), "bin/game");
  EXPECT_EQ(dlcFiles[0]->md5(), md5A);

  abort.signal(fundamentals::AbortReason::ClientShutdown);
  EXPECT_TRUE(importProductHashDbs(folder.string(), abort).empty());
  EXPECT_TRUE(synthesizeProductContentsFromHashDbs(fundamentals::GameReleaseKey("zarn_42"), tables, abort).empty());
}

}  // namespace
}  // namespace tavrel::offline_products
