#include "platform/file_flags/file_flags.h"

#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

namespace tavrel::platform::file_flags {
namespace {

using test_support::TemporaryFolder;
using test_support::writeTextFile;

TEST(FileFlags, LockFlagIsKeptWithTheItemAndVanishesWithIt) {
  TemporaryFolder folder;
  const auto file = folder.path() / "game.bin";
  writeTextFile(file, "x");
  std::error_code error;

  EXPECT_EQ(isLocked(file.string(), error), false);
  ASSERT_TRUE(setLocked(file.string(), true, error)) << error.message();
  EXPECT_EQ(isLocked(file.string(), error), true);

  const auto renamed = folder.path() / "renamed.bin";
  std::filesystem::rename(file, renamed);
  EXPECT_EQ(isLocked(renamed.string(), error), true);

  ASSERT_TRUE(setLocked(renamed.string(), false, error));
  ASSERT_TRUE(setLocked(renamed.string(), false, error)) << "clearing an absent flag succeeds";
  EXPECT_EQ(isLocked(renamed.string(), error), false);
}

TEST(FileFlags, MissingItemsReportAnError) {
  TemporaryFolder folder;
  const auto missing = (folder.path() / "missing").string();
  std::error_code error;

  EXPECT_FALSE(isLocked(missing, error).has_value());
  EXPECT_TRUE(error);
  EXPECT_FALSE(setLocked(missing, true, error));
  EXPECT_FALSE(setLocked(missing, false, error));
  EXPECT_FALSE(isHidden(missing, error).has_value());
  EXPECT_FALSE(volumeName(missing, error).has_value());
  EXPECT_EQ(caseSensitivity(missing), -1);
}

TEST(FileFlags, SpecialFilesCarryNoFlag) {
  TemporaryFolder folder;
  const auto pipe = folder.path() / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::error_code error;
  EXPECT_EQ(isLocked(pipe.string(), error), false);
  EXPECT_TRUE(setLocked(pipe.string(), false, error)) << error.message();
  EXPECT_FALSE(setLocked(pipe.string(), true, error));
}

TEST(FileFlags, HiddenByDotNameOrByFlag) {
  TemporaryFolder folder;
  const auto dotted = folder.path() / ".settings";
  const auto plain = folder.path() / "settings";
  writeTextFile(dotted, "");
  writeTextFile(plain, "");
  std::error_code error;

  EXPECT_EQ(isHidden(dotted.string(), error), true);
  EXPECT_EQ(isHidden(plain.string(), error), false);
  ASSERT_TRUE(setHidden(plain.string(), true, error));
  EXPECT_EQ(isHidden(plain.string(), error), true);
  ASSERT_TRUE(setHidden(plain.string(), false, error));
  EXPECT_EQ(isHidden(plain.string(), error), false);
}

TEST(FileFlags, VolumeOfAnExistingFolderHasAName) {
  TemporaryFolder folder;
  std::error_code error;
  const auto name = volumeName(folder.string(), error);
  ASSERT_TRUE(name.has_value()) << error.message();
  EXPECT_FALSE(name->empty());
}

TEST(FileFlags, CaseRuleIsSensitiveUntilOverridden) {
  EXPECT_EQ(caseSensitivity("/"), 1);
  overrideCaseSensitivity(false);
  EXPECT_EQ(caseSensitivity("/"), 0);
  overrideCaseSensitivity(true);
  EXPECT_EQ(caseSensitivity("/"), 1);
}

}  // namespace
}  // namespace tavrel::platform::file_flags
