#include "preferences/preferences.h"

#include "preferences/self_update_settings.h"
#include "preferences/tests/settings_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <Poco/JSON/Object.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace tavrel;
using namespace tavrel::preferences;
using tavrel::preferences::test_helpers::parseJsonFile;
using tavrel::test_support::LogCapture;
using test_support::readTextFile;
using test_support::writeTextFile;

namespace {

const std::string client = "desktop-tavrel-client";

class SelfUpdateSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::remove(selfUpdateFilePath());
    preferences = internals::makeFreshPreferences();
  }
  void TearDown() override { fs::remove(selfUpdateFilePath()); }

  static Poco::JSON::Object::Ptr file() { return parseJsonFile(selfUpdateFilePath()); }

  std::unique_ptr<Preferences> preferences;
};

TEST_F(SelfUpdateSettingsTest, RecordsAreKeptPerComponentAndKind) {
  EXPECT_EQ(preferences->updateMountpointForComponent(client), SelfUpdateMountpointSetting{});
  EXPECT_EQ(preferences->updateFilesForComponent(client), UpdateFiles{});
  EXPECT_FALSE(fs::exists(selfUpdateFilePath()));

  LogCapture capture;
  preferences->setUpdateMountpointForComponent(client, {"master", "2.0.1"});
  preferences->setUpdateFilesForComponent(client, {{"/a", "/b"}});
  preferences->setUpdateSymlinksForComponent(client, {{{"/link", "/target"}, {"/empty", ""}}});
  preferences->setUpdateFilesForComponent("Desktop-Tavrel-Client", {{"/c"}});
  preferences->setUpdateMountpointForComponent(client, {"master", "2.0.1"});
  const auto lines = capture.lines();
  EXPECT_NE(lines.find("Setting value of setting desktop-tavrel-client to 'master/2.0.1'"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Wrote self-update files for component desktop-tavrel-client into"), std::string::npos);
  EXPECT_EQ(lines.find("Changing value of setting desktop-tavrel-client from 'master/2.0.1'"), std::string::npos);

  EXPECT_EQ(file()->getNames(), (std::vector<std::string>{"Desktop-Tavrel-ClientFiles", "desktop-tavrel-clientChannel",
                                                          "desktop-tavrel-clientFiles", "desktop-tavrel-clientSymlinks",
                                                          "desktop-tavrel-clientVersion"}));
  EXPECT_EQ(preferences->updateMountpointForComponent(client), (SelfUpdateMountpointSetting{"master", "2.0.1"}));
  EXPECT_EQ(preferences->updateFilesForComponent(client).files, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(preferences->updateSymlinksForComponent(client).symlinks,
            (std::map<std::string, std::string>{{"/link", "/target"}}));

  preferences->setUpdateFilesForComponent(client, {});
  UpdateFiles files{{"untouched"}};
  EXPECT_TRUE(readSelfUpdateSetting(client, files));
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(preferences->updateMountpointForComponent(client).version, "2.0.1");
}

TEST_F(SelfUpdateSettingsTest, MalformedContentReadsAsNoEntry) {
  writeTextFile(selfUpdateFilePath(), R"({"xChannel": "master", "yChannel": "master", "yVersion": 3,
                                         "zFiles": [1, "b"], "wFiles": [null], "vSymlinks": ["a"]})");
  SelfUpdateMountpointSetting mountpoint{"keep", "keep"};
  EXPECT_FALSE(readSelfUpdateSetting("x", mountpoint));
  EXPECT_FALSE(readSelfUpdateSetting("y", mountpoint));
  EXPECT_EQ(mountpoint.channel, "keep");
  UpdateFiles files;
  ASSERT_TRUE(readSelfUpdateSetting("z", files));
  EXPECT_EQ(files.files, (std::vector<std::string>{"1", "b"}));
  EXPECT_FALSE(readSelfUpdateSetting("w", files));
  UpdateSymlinks links;
  EXPECT_FALSE(readSelfUpdateSetting("v", links));

  writeTextFile(selfUpdateFilePath(), "not json");
  LogCapture capture;
  EXPECT_EQ(preferences->updateFilesForComponent(client), UpdateFiles{});
  preferences->setUpdateFilesForComponent(client, {{"/a"}});
  EXPECT_EQ(readTextFile(selfUpdateFilePath()), "not json");
  const auto lines = capture.lines();
  EXPECT_NE(lines.find("Could not read update information from: '"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Could not save update information to: '"), std::string::npos);
}

TEST_F(SelfUpdateSettingsTest, EntriesAreNeverRemoved) {
  writeSelfUpdateSetting(client, UpdateFiles{{"/a"}});
  Setting<UpdateFiles, NeverCachePolicy, SelfUpdateStoragePolicy> setting(client, UpdateFiles{});
  LogCapture capture;
  setting.remove();
  EXPECT_NE(capture.lines().find("Attempted to remove a setting 'desktop-tavrel-client' which does not support"),
            std::string::npos);
  EXPECT_TRUE(setting.has());
}

}  // namespace
