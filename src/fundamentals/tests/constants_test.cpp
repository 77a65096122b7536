#include <cstdlib>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fundamentals/constants.h"
#include "fundamentals/product_id.h"
#include "tests/support/temporary_root.h"

namespace tavrel::fundamentals::constants {
namespace {

// Restores an environment variable when the test ends.
class ScopedVariable {
public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_.empty()) {
      unsetenv(name_);
    } else {
      setenv(name_, old_.c_str(), 1);
    }
  }

private:
  const char* name_;
  std::string old_;
};

TEST(DerivedFolders, FollowTheApplicationPathsOfTheProcess) {
  test_support::TemporaryFolder folder;
  const auto shared = folder.string() + "/shared";
  const auto data = folder.string() + "/data";
  const auto home = folder.string() + "/home";
  ScopedVariable sharedVariable("TAVREL_SHARED_DIR", shared);
  ScopedVariable dataVariable("XDG_DATA_HOME", data);
  ScopedVariable homeVariable("HOME", home);

  const auto root = shared + "/ZARN.com/Tavrel";
  const auto userRoot = data + "/ZARN.com/Tavrel";
  EXPECT_EQ(rootPath(), root);
  EXPECT_EQ(userRootPath(), userRoot);
  EXPECT_EQ(pluginsUserRootPath(), userRoot + "/plugins");
  EXPECT_EQ(globalConfigurationFilePath(), root + "/config.json");
  EXPECT_EQ(environmentFilePath(), root + "/environment.json");
  EXPECT_EQ(userConfigurationDirectoryPath(), userRoot + "/Configuration");
  EXPECT_EQ(userConfigurationFilePath(), userRoot + "/Configuration/config.json");
  EXPECT_EQ(defaultJumpListCacheRootDirectoryPath(), root + "/jump-list-cache");
  EXPECT_EQ(defaultSupportPath(), root + "/Support");
  EXPECT_EQ(defaultStoragePath(), root + "/Storage");
  EXPECT_EQ(tavrelChangelogBasePath(), root + "/changelogs");
  EXPECT_EQ(tavrelLockFilesPath(), root + "/lock-files");
  EXPECT_EQ(defaultScreenshotsPath(), home + "/Documents/ZARN Tavrel/Screenshots");
  EXPECT_EQ(defaultTavrelDownloadsPath(), home + "/Downloads");
  EXPECT_EQ(defaultDependenciesSecurePath(), defaultTavrelDownloadsPath());
}

TEST(SharedConstants, NamesThatFilesAndPeersRelyOn) {
  EXPECT_TRUE(clientETagsDbFilenameSuffix.empty());
  EXPECT_EQ(updaterETagsDbFilenameSuffix, "updater");
  EXPECT_EQ(applicationName, L"ZARN Tavrel");
  EXPECT_EQ(renderer::connectedPlatformsKey, "connectedPlatformsKey");
  EXPECT_EQ(defaultLastErrorAt.time_since_epoch().count(), 0);
  EXPECT_EQ(
      fmt::format(fmt::runtime(pluginLogFilenameFormat), fmt::arg("platform", "steam"), fmt::arg("pluginId", "42")),
      "plugin-steam-42.log");
  EXPECT_EQ(self_update::componentFilesFilename("client", "master", 2), "client/2/master/files-osx.json");
}

TEST(InstantLicenceProducts, ComeFromTheDeployment) {
  ScopedVariable main("TAVREL_KORVO_PRODUCT_ID", "1207658924");
  ScopedVariable cn("TAVREL_KORVO_CN_PRODUCT_ID", "1300000001");
  unsetenv("TAVREL_KORVO_PTR_PRODUCT_ID");
  const auto products = instantLicenseProducts();
  ASSERT_EQ(products.size(), 3u);
  EXPECT_EQ(products[0].str(), "1207658924");
  EXPECT_TRUE(products[1].empty());
  EXPECT_EQ(products[2].str(), "1300000001");
  EXPECT_EQ(korvoId().str(), "1207658924");
}

}  // namespace
}  // namespace tavrel::fundamentals::constants
