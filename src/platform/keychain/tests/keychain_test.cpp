#include "platform/keychain/keychain.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavrel::platform::keychain {
namespace {

constexpr const char* service = "com.zarn.tavrel.test";

unsigned permissions(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(0, ::stat(path.c_str(), &status)) << path;
  return status.st_mode & 0777;
}

TEST(KeychainTest, EntriesAreCreatedReplacedAndDeleted) {
  std::error_code error;
  EXPECT_FALSE(findGenericPassword(service, "alice", error));
  EXPECT_FALSE(error);

  const std::string secret("line\nbreak \0zero\xff", 17);
  ASSERT_TRUE(setGenericPassword(service, "alice", secret, error)) << error.message();
  ASSERT_TRUE(setGenericPassword(service, "bob has blanks", "b", error));
  EXPECT_EQ(secret, findGenericPassword(service, "alice", error).value());

  ASSERT_TRUE(setGenericPassword(service, "alice", "replaced", error));
  EXPECT_EQ("replaced", findGenericPassword(service, "alice", error).value());
  EXPECT_EQ("b", findGenericPassword(service, "bob has blanks", error).value());

  EXPECT_TRUE(deleteGenericPassword(service, "alice", error));
  EXPECT_TRUE(deleteGenericPassword(service, "alice", error));
  EXPECT_FALSE(findGenericPassword(service, "alice", error));
  EXPECT_FALSE(error);
  EXPECT_EQ("b", findGenericPassword(service, "bob has blanks", error).value());
}

TEST(KeychainTest, AddingKeepsAnExistingEntry) {
  std::error_code error;
  ASSERT_TRUE(addGenericPassword(service, "dave", "first", error)) << error.message();
  EXPECT_FALSE(addGenericPassword(service, "dave", "second", error));
  EXPECT_EQ(std::errc::file_exists, error);
  EXPECT_EQ("first", findGenericPassword(service, "dave", error).value());
}

TEST(KeychainTest, FilesAreReadableByTheOwnerOnlyAndHoldNoSecretInClear) {
  std::error_code error;
  ASSERT_TRUE(setGenericPassword(service, "carol", "visible-secret", error));
  const std::string file = storeDirectory() + "/" + service + ".keychain";
  EXPECT_EQ(0700u, permissions(storeDirectory()));
  EXPECT_EQ(0600u, permissions(file));
  std::ifstream stream(file);
  const std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::string::npos, content.find("visible-secret"));
}

TEST(KeychainTest, ServiceNamesThatAreNotPlainFileNamesAreRefused) {
  for (const std::string name : {"", "../escape", "a/b", ".hidden", ".."}) {
    std::error_code error;
    EXPECT_FALSE(setGenericPassword(name, "x", "y", error)) << name;
    EXPECT_EQ(std::errc::invalid_argument, error) << name;
    EXPECT_FALSE(findGenericPassword(name, "x", error)) << name;
    EXPECT_EQ(std::errc::invalid_argument, error) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(storeDirectory() + "/../escape.keychain"));
}

TEST(KeychainTest, DamagedStoreIsReportedAndNotOverwritten) {
  std::error_code error;
  ASSERT_TRUE(setGenericPassword("damaged", "x", "y", error));
  const std::string file = storeDirectory() + "/damaged.keychain";
  std::ofstream(file) << "not hex at all\n";
  EXPECT_FALSE(findGenericPassword("damaged", "x", error));
  EXPECT_TRUE(error);
  EXPECT_FALSE(setGenericPassword("damaged", "z", "w", error));
  std::ifstream stream(file);
  std::string line;
  std::getline(stream, line);
  EXPECT_EQ("not hex at all", line);
}

TEST(KeychainTest, ConcurrentWritersKeepEveryEntry) {
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([i] {
      std::error_code error;
      for (int j = 0; j < 10; ++j) {
        EXPECT_TRUE(setGenericPassword("shared", std::to_string(i) + "-" + std::to_string(j), "s", error));
      }
    });
  }
  for (auto& writer : writers) writer.join();
  std::error_code error;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 10; ++j) {
      EXPECT_TRUE(findGenericPassword("shared", std::to_string(i) + "-" + std::to_string(j), error));
    }
  }
}

}  // namespace
}  // namespace tavrel::platform::keychain
