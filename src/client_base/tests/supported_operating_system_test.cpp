#include "client_base/supported_operating_system.h"

#include <gtest/gtest.h>

namespace tavrel::client_base {
namespace {

using fundamentals::OsCompatibility;

TEST(SupportedOperatingSystem, FromCompatibility) {
  const SupportedOperatingSystem mac{OsCompatibility::MacOs, std::string{"10.15+"}};
  EXPECT_EQ(mac.slug(), "osx");
  EXPECT_EQ(mac.name(), "macOS");
  EXPECT_EQ(mac.versions(), fundamentals::Optional<std::string>{"10.15+"});
  EXPECT_THROW((SupportedOperatingSystem{OsCompatibility{3}, fundamentals::nullopt}), std::logic_error);
  EXPECT_THROW((SupportedOperatingSystem{OsCompatibility{0}, fundamentals::nullopt}), std::logic_error);
}

TEST(SupportedOperatingSystem, FromGamesDatabaseSlugs) {
  const SupportedOperatingSystem mac{"osx", "Mac OS X"};
  EXPECT_EQ(mac.compatibility(), OsCompatibility::MacOs);
  EXPECT_EQ(mac.name(), "Mac OS X");
  EXPECT_FALSE(mac.versions());
  EXPECT_EQ(mac, (SupportedOperatingSystem{OsCompatibility::MacOs, "osx", "macOS", fundamentals::nullopt}));
  EXPECT_EQ((SupportedOperatingSystem{"amiga", "Amiga"}).compatibility(), OsCompatibility{0});
  EXPECT_EQ((SupportedOperatingSystem{"OSX", "Mac"}).compatibility(), OsCompatibility{0});
  EXPECT_EQ((SupportedOperatingSystem{"windows", "Win"}).compatibility(), OsCompatibility::Windows);
  EXPECT_EQ((SupportedOperatingSystem{"linux", "Tux"}).compatibility(), OsCompatibility::Linux);
}

TEST(SupportedOperatingSystem, SetsFromFlags) {
  const auto all = SupportedOperatingSystem::fromOsCompatibility(OsCompatibility{7});
  ASSERT_EQ(all.size(), 3U);
  std::vector<std::string> slugs;
  for (const auto& system : all) slugs.push_back(system.slug());
  EXPECT_EQ(slugs, (std::vector<std::string>{"windows", "osx", "linux"}));
  EXPECT_TRUE(SupportedOperatingSystem::fromOsCompatibility(OsCompatibility{0}).empty());
  EXPECT_EQ(SupportedOperatingSystem::fromOsCompatibility(OsCompatibility{6}).size(), 2U);
}

}  // namespace
}  // namespace tavrel::client_base
