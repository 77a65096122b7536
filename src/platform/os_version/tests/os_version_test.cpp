#include "platform/os_version/os_version.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace tavrel::platform::os_version {
namespace {

TEST(OsVersion, ParsesOneToThreeNumbers) {
  const auto full = parseMacOsVersion("15.4.1");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->major, 15);
  EXPECT_EQ(full->minor, 4);
  EXPECT_EQ(full->micro, 1);
  const auto major = parseMacOsVersion("26");
  ASSERT_TRUE(major);
  EXPECT_EQ(major->major, 26);
  EXPECT_EQ(major->minor, 0);
  for (const auto* bad : {"", "15.", ".4", "15.4.1.2", "fifteen", "15.-1", "15 ", "-3"}) {
    EXPECT_FALSE(parseMacOsVersion(bad)) << bad;
  }
}

TEST(OsVersion, TargetComesFromTheSettingElseTheNewest) {
  unsetenv(targetVersionVariable);
  EXPECT_EQ(targetMacOsVersion().major, newestKnownMacOsVersion.major);
  setenv(targetVersionVariable, "10.15", 1);
  EXPECT_EQ(targetMacOsVersion().major, 10);
  EXPECT_EQ(targetMacOsVersion().minor, 15);
  setenv(targetVersionVariable, "garbage", 1);
  EXPECT_EQ(targetMacOsVersion().major, newestKnownMacOsVersion.major);
  unsetenv(targetVersionVariable);
}

}  // namespace
}  // namespace tavrel::platform::os_version
