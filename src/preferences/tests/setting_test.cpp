#include "preferences/setting.h"

#include "error_handling/traced_error.h"
#include "fundamentals/constants.h"
#include "json/json_error.h"
#include "preferences/settings_file.h"
#include "preferences/tests/child_processes.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace tavrel;
using namespace tavrel::preferences;
using tavrel::test_support::LogCapture;
using test_support::readTextFile;
using test_support::writeTextFile;

namespace {

template <typename T>
using LocalSetting = Setting<T, AlwaysCachePolicy, LocalStoragePolicy>;
template <typename T>
using UncachedLocalSetting = Setting<T, NeverCachePolicy, LocalStoragePolicy>;

class SettingTest : public ::testing::Test {
protected:
  void SetUp() override { removeFiles(); }
  void TearDown() override { removeFiles(); }

  static void removeFiles() { fs::remove_all(fs::path(file()).parent_path()); }
  static std::string file() { return fundamentals::constants::userConfigurationFilePath(); }
  static std::string contents() { return readTextFile(file()); }
};

TEST_F(SettingTest, DefaultsFollowTheInstallationSource) {
  LocalSetting<std::string> bySource("skin",
                                     DefaultsBySource<std::string>{{zarnSource, "A"}, {epicGamesStoreSource, "B"}});
  EXPECT_EQ(bySource.defaultValue(), "A");
  bySource.updateDefault(epicGamesStoreSource);
  EXPECT_EQ(bySource.read(), "B");
  bySource.updateDefault(xKomSource);
  EXPECT_EQ(bySource.read(), "A");

  LocalSetting<bool> fixed("fixed", true);
  fixed.updateDefault(amazonLunaSource);
  EXPECT_TRUE(fixed.defaultValue());

  LocalSetting<int> onlyZarn("only", DefaultsBySource<std::int32_t>{{zarnSource, 7}});
  onlyZarn.updateDefault(nvidiaGeForceNowSource);
  EXPECT_EQ(onlyZarn.defaultValue(), 7);

  LocalSetting<std::string> provided(
      "source", DefaultProvider<std::string>([](const InstallationSource& source) { return source.str(); }));
  EXPECT_EQ(provided.defaultValue(), "zarn");
  provided.updateDefault(microsoftStoreSource);
  EXPECT_EQ(provided.defaultValue(), "microsoftStore");

  EXPECT_THROW(LocalSetting<bool>("broken", DefaultsBySource<bool>{{amazonLunaSource, true}}),
               error_handling::TracedError);
  EXPECT_THROW(LocalSetting<bool>("empty", DefaultProvider<bool>{}), error_handling::UndefinedBehaviorError);
  EXPECT_FALSE(fs::exists(file())) << "reading never creates a file";
}

TEST_F(SettingTest, ValuesAreStoredAsTopLevelMembersAndCached) {
  LocalSetting<std::uint32_t> height("window.height", 1740);
  height.write(900);
  EXPECT_NE(contents().find("\"window.height\": 900"), std::string::npos) << contents();

  LocalSetting<std::vector<std::string>> list("list", std::vector<std::string>{});
  list.write({"a", "b"});
  EXPECT_EQ(list.read(), (std::vector<std::string>{"a", "b"}));

  // A cached value hides changes made by others; an uncached setting sees them.
  LocalSetting<std::string> cached("name", "none");
  UncachedLocalSetting<std::string> uncached("name", "none");
  cached.write("first");
  LocalSetting<std::string>("name", "none").write("second");
  EXPECT_EQ(cached.read(), "first");
  EXPECT_EQ(uncached.read(), "second");

  cached.remove();
  EXPECT_FALSE(cached.has());
  EXPECT_EQ(cached.read(), "none");
  EXPECT_THROW(cached.remove(), error_handling::TracedError);
  EXPECT_NE(contents().find("\"window.height\""), std::string::npos) << "other members stay";
}

TEST_F(SettingTest, WritesLogChangesMaskingCredentials) {
  LocalSetting<std::uint8_t> volume("notifSoundVolume", 50);
  LocalSetting<std::string> password("password", "");
  LogCapture capture;
  volume.write(60);
  volume.write(70);
  volume.write(70);
  password.write("secret-value-123");
  const auto lines = capture.lines();
  EXPECT_NE(lines.find("Setting value of setting notifSoundVolume to '60'"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Changing value of setting notifSoundVolume from '60' to '70'"), std::string::npos);
  EXPECT_EQ(lines.find("from '70' to '70'"), std::string::npos);
  EXPECT_EQ(lines.find("secret-value-123"), std::string::npos);
  EXPECT_NE(lines.find("Setting value of setting password to '"), std::string::npos);
}

TEST_F(SettingTest, AMemberThatDoesNotConvertIsAnErrorLeavingFileAndCacheAlone) {
  writeTextFile(file(), R"({"volume": 300, "count": "many"})");
  LocalSetting<std::uint8_t> volume("volume", 50);
  LocalSetting<std::int32_t> count("count", 1);
  EXPECT_THROW(volume.read(), json::JsonError);
  EXPECT_THROW(count.write(2), json::JsonError);
  EXPECT_FALSE(volume.has());
  EXPECT_EQ(contents(), R"({"volume": 300, "count": "many"})");
}

TEST_F(SettingTest, AnUnparsableFileIsKeptAsideBeforeItIsWrittenAnew) {
  for (const std::string damaged : {"{ not json", "[1, 2]"}) {
    writeTextFile(file(), damaged);
    LocalSetting<bool> overlay("featureOverlay", true);
    EXPECT_TRUE(overlay.read());
    overlay.write(false);
    EXPECT_EQ(readTextFile(file() + ".corrupt"), damaged);
    EXPECT_NE(contents().find("\"featureOverlay\": false"), std::string::npos);
    EXPECT_EQ(contents().find("not json"), std::string::npos);
  }
  EXPECT_EQ(readTextFile(file() + ".corrupt.1"), "{ not json");  // the second copy did not replace the first
}

TEST_F(SettingTest, AnEmptyFileIsAnEmptyObject) {
  writeTextFile(file(), "");
  LocalSetting<bool> overlay("featureOverlay", true);
  EXPECT_TRUE(overlay.read());
  EXPECT_THROW(overlay.remove(), error_handling::TracedError);
  overlay.write(false);
  EXPECT_FALSE(fs::exists(file() + ".corrupt"));
  overlay.remove();
  EXPECT_TRUE(overlay.read());
}

TEST_F(SettingTest, AWriteReplacesTheFileInsteadOfTruncatingIt) {
  LocalSetting<std::int32_t> value("value", 0);
  value.write(1);
  struct stat before {};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);
  value.write(2);
  struct stat after {};
  ASSERT_EQ(::stat(file().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "a reader holding the old file still sees it whole";
  EXPECT_FALSE(fs::exists(file() + ".temporary"));
}

TEST_F(SettingTest, WritersInSeveralProcessesLoseNoMembers) {
  constexpr int processes = 4;
  constexpr int keysPerProcess = 25;
  LocalSetting<std::int32_t>("start", 0).write(0);
  tavrel::preferences::test_helpers::runInChildProcesses(processes, [](int process) {
    PreferenceFile<std::int32_t, LocalStoragePolicy> storage;
    for (int key = 0; key < keysPerProcess; ++key) {
      storage.write("p" + std::to_string(process) + "k" + std::to_string(key), key);
    }
  });
  PreferenceFile<std::int32_t, LocalStoragePolicy> storage;
  for (int process = 0; process < processes; ++process) {
    for (int key = 0; key < keysPerProcess; ++key) {
      std::int32_t value = -1;
      EXPECT_TRUE(storage.read("p" + std::to_string(process) + "k" + std::to_string(key), value));
      EXPECT_EQ(value, key);
    }
  }
}

}  // namespace
