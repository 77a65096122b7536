#include "preferences/eula_preferences.h"

#include "service_library/application_environment.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrel::preferences::eula_preferences {

namespace fs = std::filesystem;
using fundamentals::GameReleaseKey;
using tavrel::test_support::LogCapture;
using test_support::readTextFile;
using test_support::writeTextFile;

namespace {

class EulaPreferencesTest : public ::testing::Test {
protected:
  void SetUp() override { fs::remove(file()); }
  void TearDown() override { fs::remove(file()); }
  static std::string file() { return ApplicationEnvironment::GetApplicationSupportRootPath() + "/eulas.json"; }
};

const GameReleaseKey zarnGame("zarn_1207658924");
const GameReleaseKey steamGame("steam_1207658924");

TEST_F(EulaPreferencesTest, AnswersAreStoredOncePerRelease) {
  EXPECT_FALSE(isEulaAccepted(zarnGame));
  cacheEulaResponse(zarnGame, false);
  EXPECT_FALSE(isEulaAccepted(zarnGame));
  cacheEulaResponse(zarnGame, true);
  cacheEulaResponse(steamGame, false);
  EXPECT_TRUE(isEulaAccepted(zarnGame));
  EXPECT_FALSE(isEulaAccepted(steamGame));
  const auto text = readTextFile(file());
  EXPECT_EQ(text.find("zarn_1207658924"), text.rfind("zarn_1207658924")) << text;
  EXPECT_NE(text.find("steam_1207658924"), std::string::npos);

  deleteEnvironmentJson();
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_NO_THROW(deleteEnvironmentJson());
}

TEST_F(EulaPreferencesTest, OtherMembersStayAndTheFirstEntryCounts) {
  writeTextFile(file(), R"({"other": 1, "eulas": [null, {"grk": "zarn_1207658924", "response": false, "note": "a"},
                                                  {"grk": "zarn_1207658924", "response": true}]})");
  EXPECT_FALSE(isEulaAccepted(zarnGame));
  cacheEulaResponse(zarnGame, true);
  EXPECT_TRUE(isEulaAccepted(zarnGame));
  const auto text = readTextFile(file());
  EXPECT_NE(text.find("\"other\""), std::string::npos);
  EXPECT_NE(text.find("\"note\""), std::string::npos);

  writeTextFile(file(), "");
  cacheEulaResponse(steamGame, true);
  EXPECT_TRUE(isEulaAccepted(steamGame));
}

TEST_F(EulaPreferencesTest, AFileThatCannotBeReadIsLeftAlone) {
  writeTextFile(file(), "not json");
  LogCapture capture;
  EXPECT_FALSE(isEulaAccepted(zarnGame));
  cacheEulaResponse(zarnGame, true);
  EXPECT_EQ(readTextFile(file()), "not json");
  EXPECT_NE(capture.lines().find("Could not read from '"), std::string::npos);

  writeTextFile(file(), R"({"eulas": [{"grk": "nounderscore", "response": true}]})");
  EXPECT_ANY_THROW(isEulaAccepted(zarnGame));
  EXPECT_ANY_THROW(cacheEulaResponse(zarnGame, true));
  writeTextFile(file(), R"({"eulas": {}})");
  EXPECT_ANY_THROW(isEulaAccepted(zarnGame));
}

}  // namespace

}  // namespace tavrel::preferences::eula_preferences
