#include "peer/tavrel_common/file_specifier.h"

#include <gtest/gtest.h>

namespace tavrel::common_1_92_2 {
namespace {

TEST(FileSpecifierTest, ParseSplitsAtTheFirstSlash) {
  FileSpecifier file;
  ASSERT_TRUE(FileSpecifier::Parse("saves/slot1/game.sav", file));
  EXPECT_EQ(file.GetStorageName(), "saves");
  EXPECT_EQ(file.GetFilePath(), "slot1/game.sav");
  EXPECT_EQ(file.ToString(), "saves/slot1/game.sav");

  ASSERT_TRUE(FileSpecifier::Parse("a\\b/c\\d", file));
  EXPECT_EQ(file.GetStorageName(), "a\\b");
  EXPECT_EQ(file.GetFilePath(), "c/d");

  for (const char* bad : {"nothing", "/", "/path", "storage/"}) {
    FileSpecifier kept("k", "p");
    EXPECT_FALSE(FileSpecifier::Parse(bad, kept)) << bad;
    EXPECT_EQ(kept, FileSpecifier("k", "p"));
  }
}

TEST(FileSpecifierTest, EmptinessAndOrder) {
  EXPECT_TRUE(FileSpecifier("", "path").IsEmpty());
  EXPECT_FALSE(FileSpecifier("storage", "").IsEmpty());
  EXPECT_LT(FileSpecifier("s", "a"), FileSpecifier("s", "b"));
  EXPECT_LT(FileSpecifier("s", "z"), FileSpecifier("sa", "a"));
  EXPECT_FALSE(FileSpecifier("s", "a") < FileSpecifier("s", "a"));
}

}  // namespace
}  // namespace tavrel::common_1_92_2
