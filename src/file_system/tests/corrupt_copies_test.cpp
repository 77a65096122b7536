#include "file_system/corrupt_copies.h"

#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tavrel::file_system {
namespace {

namespace fs = std::filesystem;
using test_support::readTextFile;
using test_support::TemporaryFolder;
using test_support::writeTextFile;

class CorruptCopiesTest : public ::testing::Test {
protected:
  std::string file() const { return (folder_.path() / "data.db").string(); }
  Path keep(const std::string& contents) {
    writeTextFile(file(), contents);
    writeTextFile(file() + "-wal", contents + " log");
    return keepCorruptCopy(Path(file()), {"-wal", "-shm"});
  }

  TemporaryFolder folder_;
};

TEST_F(CorruptCopiesTest, NewestCopyTakesThePlainNameAndOlderOnesMoveUp) {
  for (int round = 0; round < 7; ++round) {
    EXPECT_EQ(keep("round " + std::to_string(round)).string(), file() + ".corrupt");
  }
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_FALSE(fs::exists(file() + "-wal"));
  const char* names[] = {".corrupt", ".corrupt.1", ".corrupt.2", ".corrupt.3", ".corrupt.4"};
  for (int number = 0; number < keptCorruptCopies; ++number) {
    const std::string expected = "round " + std::to_string(6 - number);
    EXPECT_EQ(readTextFile(file() + names[number]), expected);
    EXPECT_EQ(readTextFile(file() + names[number] + "-wal"), expected + " log");
    EXPECT_FALSE(fs::exists(file() + names[number] + "-shm"));
  }
  EXPECT_FALSE(fs::exists(file() + ".corrupt.5"));
  EXPECT_FALSE(fs::exists(file() + ".corrupt.5-wal"));
}

TEST_F(CorruptCopiesTest, AGapIsFilledWithoutDeletingAnything) {
  writeTextFile(file() + ".corrupt", "newer");
  writeTextFile(file() + ".corrupt.1-shm", "only a companion");
  writeTextFile(file() + ".corrupt.3", "older");
  writeTextFile(file() + ".corrupt.4", "oldest");
  keep("newest");
  EXPECT_EQ(readTextFile(file() + ".corrupt"), "newest");
  EXPECT_EQ(readTextFile(file() + ".corrupt.1"), "newer");
  EXPECT_EQ(readTextFile(file() + ".corrupt.2-shm"), "only a companion");
  EXPECT_EQ(readTextFile(file() + ".corrupt.3"), "older");
  EXPECT_EQ(readTextFile(file() + ".corrupt.4"), "oldest");
}

TEST_F(CorruptCopiesTest, CopiesMayHaveANameOfTheirOwn) {
  const Path named((folder_.path() / "named.corrupt").string());
  for (const char* contents : {"first", "second"}) {
    writeTextFile(file(), contents);
    EXPECT_EQ(keepCorruptCopy(Path(file()), named), named);
  }
  EXPECT_EQ(readTextFile(named.string()), "second");
  EXPECT_EQ(readTextFile(named.string() + ".1"), "first");
  EXPECT_FALSE(fs::exists(file() + ".corrupt"));
}

TEST_F(CorruptCopiesTest, NothingHappensWithoutTheFile) {
  writeTextFile(file() + ".corrupt", "kept");
  EXPECT_EQ(keepCorruptCopy(Path(file())).string(), file() + ".corrupt");
  EXPECT_EQ(readTextFile(file() + ".corrupt"), "kept");
  EXPECT_FALSE(fs::exists(file() + ".corrupt.1"));
}

}  // namespace
}  // namespace tavrel::file_system
