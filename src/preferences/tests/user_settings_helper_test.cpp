#include "preferences/user_settings_helper.h"

#include "fundamentals/constants.h"
#include "preferences/setting.h"
#include "service_library/application_environment.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;
namespace constants = tavrel::fundamentals::constants;
using namespace tavrel;
using namespace tavrel::preferences;
using test_support::readTextFile;
using test_support::writeTextFile;

namespace {

class UserSettingsHelperTest : public ::testing::Test {
protected:
  void SetUp() override { clean(); }
  void TearDown() override { clean(); }
  static void clean() {
    for (const auto& suffix : {"", ".corrupt", ".lock"}) fs::remove(file() + suffix);
    fs::remove(productsFile());
  }
  static std::string file() { return constants::globalConfigurationFilePath(); }
  static std::string productsFile() {
    return ApplicationEnvironment::GetApplicationSupportRootPath() + "/ProductsSettings.json";
  }
};

TEST_F(UserSettingsHelperTest, StoresAreMembersOfTheMachineWideFileWrittenWithTheUsersPermissions) {
  UserSettingsHelper::DeleteValue("UserSettings", "username");
  EXPECT_EQ(readTextFile(file()), "{}");
  struct stat status {};
  ASSERT_EQ(::stat(file().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u) << "never world-writable";

  UserSettingsHelper::SetValue("UserSettings", "username", std::string("kate"));
  UserSettingsHelper::SetValue("SystemSettings", "username", std::string("anna"));
  std::string name;
  ASSERT_TRUE(UserSettingsHelper::GetValue("AppSettings", "username", name));
  EXPECT_EQ(name, "anna");

  UserSettingsHelper::SetValue("AppSettings", "big", 4000000000u);
  EXPECT_NE(readTextFile(file()).find("\"big\":-294967296"), std::string::npos) << readTextFile(file());
  unsigned int big = 0;
  ASSERT_TRUE(UserSettingsHelper::GetValue("AppSettings", "big", big));
  EXPECT_EQ(big, 4000000000u);

  std::vector<std::string> list{"stale"};
  EXPECT_TRUE(UserSettingsHelper::GetValue("AppSettings", "absent", list));
  EXPECT_TRUE(list.empty());
  UserSettingsHelper::SetValue("AppSettings", "list", std::vector<std::string>{"a", "b"});
  ASSERT_TRUE(UserSettingsHelper::GetValue("AppSettings", "list", list));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));

  bool flag = false;
  EXPECT_FALSE(UserSettingsHelper::GetValue("AppSettings", "username", flag)) << "another JSON type is absent";
  EXPECT_FALSE(UserSettingsHelper::GetValue("AppSettings", "missing", name));
}

TEST_F(UserSettingsHelperTest, AFileThatDoesNotParseIsKeptAsideBeforeItIsWrittenAnew) {
  writeTextFile(file(), "{\"userId\": \"42\", ");
  std::string value;
  EXPECT_FALSE(UserSettingsHelper::GetValue("UserSettings", "userId", value));
  std::vector<std::string> list{"x"};
  EXPECT_TRUE(UserSettingsHelper::GetValue("UserSettings", "userId", list));
  EXPECT_TRUE(list.empty());
  UserSettingsHelper::SetValue("UserSettings", "username", std::string("kate"));
  EXPECT_EQ(readTextFile(file()), R"({"username":"kate"})");
  EXPECT_EQ(readTextFile(file() + ".corrupt"), "{\"userId\": \"42\", ");
}

TEST_F(UserSettingsHelperTest, LegacySettingRemovesOnlyPresentKeysWithoutErrors) {
  Setting<std::string, AlwaysCachePolicy, legacy::UserStoragePolicy> userId("userId", "");
  EXPECT_FALSE(userId.has());
  userId.remove();
  userId.write("42");
  EXPECT_TRUE(userId.has());
  EXPECT_EQ(userId.read(), "42");
  userId.remove();
  EXPECT_FALSE(userId.has());
  EXPECT_EQ(userId.read(), "");
}

TEST_F(UserSettingsHelperTest, AutomaticUpdatesOfProducts) {
  const fundamentals::ProductId product("1207658924");
  EXPECT_TRUE(legacy::autoUpdateEnabledForProduct(product));
  const std::vector<std::pair<std::string, bool>> cases{
      {R"({"1207658924": {"autoUpdate": false}})", false},
      {R"({"1207658924": {"autoUpdate": true}})", true},
      {R"({"1207658924": {"autoUpdate": 0}})", false},
      {R"({"1207658924": {"autoUpdate": 2}})", false},
      {R"({"1207658924": {}})", true},
      {R"({"1": {"autoUpdate": false}})", true},
      {R"({"1207658924": "off"})", true},
      {"not json", true},
  };
  for (const auto& [text, expected] : cases) {
    writeTextFile(productsFile(), text);
    EXPECT_EQ(legacy::autoUpdateEnabledForProduct(product), expected) << text;
  }
}

}  // namespace
