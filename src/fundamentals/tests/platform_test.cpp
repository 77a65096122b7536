#include "fundamentals/platform.h"

#include <cstdlib>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QOperatingSystemVersion>

#include "error_handling/traced_error.h"
#include "platform/os_version/os_version.h"

namespace tavrel::fundamentals::platform {
namespace {

using Traits = enum_traits::EnumTraits<OperatingSystem>;

std::string nameFor(QOperatingSystemVersion::OSType type, int major, int minor, int micro = 0) {
  return fmt::format("{}", internals::operatingSystemFor({type, major, minor, micro}));
}

TEST(OperatingSystem, NamesMacOsReleases) {
  struct Case {
    int major, minor;
    std::string expected;
  };
  for (const auto& [major, minor, expected] : std::vector<Case>{{27, 0, "osxUnrecognized"},
                                                                {26, 1, "macOS Tahoe"},
                                                                {16, 0, "osxUnrecognized"},
                                                                {25, 0, "osxUnrecognized"},
                                                                {15, 4, "macOS Sequoia"},
                                                                {14, 0, "macOS Sonoma"},
                                                                {13, 2, "macOS Ventura"},
                                                                {12, 7, "macOS Monterey"},
                                                                {11, 6, "macOS Big Sur"},
                                                                {10, 15, "osx1015"},
                                                                {10, 14, "osx1014"},
                                                                {10, 13, "osx1013"},
                                                                {10, 12, "osx1012"},
                                                                {10, 11, "unsupported"}}) {
    EXPECT_EQ(nameFor(QOperatingSystemVersion::MacOS, major, minor), expected) << major << "." << minor;
  }
}

TEST(OperatingSystem, NamesWindowsReleasesAndOtherSystems) {
  EXPECT_EQ(nameFor(QOperatingSystemVersion::Windows, 10, 0, 22000), "win11");
  EXPECT_EQ(nameFor(QOperatingSystemVersion::Windows, 10, 0, 19045), "win10");
  EXPECT_EQ(nameFor(QOperatingSystemVersion::Windows, 6, 3), "win81");
  EXPECT_EQ(nameFor(QOperatingSystemVersion::Windows, 6, 2), "win8");
  EXPECT_EQ(nameFor(QOperatingSystemVersion::Windows, 6, 1), "win7");
  EXPECT_EQ(nameFor(QOperatingSystemVersion::Windows, 6, 0), "unsupported");
  EXPECT_EQ(nameFor(QOperatingSystemVersion::Android, 13, 0), "unsupported");
}

TEST(OperatingSystem, FollowsTheTargetedMacOsRelease) {
  unsetenv(::tavrel::platform::os_version::targetVersionVariable);
  EXPECT_EQ(operatingSystem(), OperatingSystem::macOSTahoe);
  setenv(::tavrel::platform::os_version::targetVersionVariable, "14.5", 1);
  EXPECT_EQ(operatingSystem(), OperatingSystem::macOSSonoma);
  unsetenv(::tavrel::platform::os_version::targetVersionVariable);
}

TEST(OperatingSystem, KindsOfSystems) {
  EXPECT_TRUE(isMacOs(OperatingSystem::osxUnrecognized));
  EXPECT_FALSE(isWindows(OperatingSystem::osxUnrecognized));
  EXPECT_TRUE(isWindows(OperatingSystem::winxp));
  EXPECT_FALSE(isMacOs(OperatingSystem::winUnrecognized));
  for (const auto system : {OperatingSystem::unsupported, static_cast<OperatingSystem>(40)}) {
    try {
      (void)isMacOs(system);
      FAIL();
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message(), "Unknown platform.");
    }
    EXPECT_THROW((void)isWindows(system), error_handling::TracedError);
  }
}

TEST(OperatingSystem, NamesAndLists) {
  EXPECT_EQ(Traits::tryFromValueName("win10"), OperatingSystem::win10);
  EXPECT_EQ(static_cast<int>(*Traits::tryFromValueName("win10")), 20);
  EXPECT_FALSE(Traits::tryFromValueName("Win10"));
  EXPECT_FALSE(Traits::tryFromValueName("macos big sur"));
  EXPECT_EQ(Traits::tryFromValueName("unsupported"), OperatingSystem::unsupported);
  EXPECT_EQ(enum_traits::EnumTraits<OsBitness>::tryFromValueName("64"), OsBitness::bits64);
  EXPECT_THROW((void)Traits::toValueName(static_cast<OperatingSystem>(24)), std::logic_error);

  EXPECT_EQ(osBitness(), OsBitness::bits64);
  EXPECT_EQ(fmt::format("{}", osBitness()), "64");
  EXPECT_EQ(fmt::format("{:r}", OperatingSystem::macOSSonoma), "11");

  const auto& systems = supportedOperatingSystems();
  ASSERT_EQ(systems.size(), 23U);
  EXPECT_EQ(fmt::format("{}", systems.front()), "osx108");
  EXPECT_EQ(fmt::format("{}", systems.back()), "winUnrecognized");
  EXPECT_EQ(osBitnesses(), (std::vector<OsBitness>{OsBitness::bits32, OsBitness::bits64}));

  std::ostringstream stream;
  stream << OperatingSystem::macOSBigSur;
  EXPECT_EQ(stream.str(), "macOS Big Sur");
}

TEST(WineInfo, DetectsNothing) {
  const WineInfo wine;
  EXPECT_FALSE(wine.isDetected());
  EXPECT_TRUE(wine.version().empty());
}

}  // namespace
}  // namespace tavrel::fundamentals::platform
