#include "commandline/cmdline_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel::commandline;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST(CmdlineOptionsTest, ParsesOptionsAndRebuildsThemInNameOrder) {
  const CmdlineOptions options({"/Applications/X", "--updateStrategy=Ready", "--silent"});
  EXPECT_EQ(options.updateStrategy(), "Ready");
  EXPECT_TRUE(options.silent());
  EXPECT_FALSE(options.verify());
  EXPECT_THAT(options.nonOptionArguments(), ElementsAre("/Applications/X"));
  EXPECT_THAT(options.createArgumentsList(false), ElementsAre("--silent", "--updateStrategy=Ready"));
  EXPECT_THAT(options.createArgumentsListQuoted(false), ElementsAre("--silent", "--updateStrategy=\"Ready\""));
  EXPECT_EQ(options.parseMessages(), "");
}

TEST(CmdlineOptionsTest, DefaultsWithoutArguments) {
  const CmdlineOptions options({});
  EXPECT_EQ(options.clientVersion(), "1.1.0.0");
  EXPECT_FALSE(options.updateStrategy());
  EXPECT_TRUE(options.createArgumentsList(false).empty());
}

TEST(CmdlineOptionsTest, DuplicatesAndUnknownOptionsOnlyLeaveMessages) {
  const CmdlineOptions options({"--updateStrategy=Ready", "--updateStrategy=Normal", "--bogus=1", "--silent=yes"});
  EXPECT_EQ(options.updateStrategy(), "Ready");
  EXPECT_FALSE(options.silent());
  EXPECT_EQ(options.parseMessages(),
            "Ignoring duplicate option --updateStrategy=Normal; Failed parsing option --bogus=1, ignoring; "
            "Failed parsing option --silent=yes, ignoring; ");
}

TEST(CmdlineOptionsTest, ValueInTheNextArgumentAndTheEndMarker) {
  const CmdlineOptions separate({"--updateStrategy", "Ready"});
  EXPECT_EQ(separate.updateStrategy(), "Ready");
  EXPECT_THAT(separate.nonOptionArguments(), ElementsAre("--updateStrategy"));

  const CmdlineOptions ended({"--", "--silent", "x"});
  EXPECT_FALSE(ended.silent());
  EXPECT_THAT(ended.nonOptionArguments(), ElementsAre("--", "--silent", "x"));

  // A value-taking option as the last argument is dropped without a message.
  const CmdlineOptions dangling({"--clientUpdatePath"});
  EXPECT_FALSE(dangling.clientComponentPath());
  EXPECT_EQ(dangling.parseMessages(), "");
}

TEST(CmdlineOptionsTest, CaseInsensitiveNamesAndPrefixesAreRecordedUnderTheFullName) {
  const CmdlineOptions options({"--SILENT", "--previousClient=1.2.3.4"});
  EXPECT_TRUE(options.silent());
  EXPECT_EQ(options.clientVersion(), "1.2.3.4");
  EXPECT_THAT(options.createArgumentsList(false), ElementsAre("--previousClientVersion=1.2.3.4", "--silent"));
}

TEST(CmdlineOptionsTest, PlainSettersComposeArguments) {
  CmdlineOptions options({});
  options.setUpdateStrategy("Normal").setDisableUpdateMessageBox().setClientComponentPath("C:\\x y");
  options.setUpdateStrategy("Prefetch");
  EXPECT_EQ(options.updateStrategy(), "Prefetch");
  EXPECT_THAT(options.createArgumentsList(false),
              ElementsAre("--clientUpdatePath=C:\\x y", "--disableUpdateMessageBox", "--updateStrategy=Prefetch"));
  EXPECT_EQ(options.createArgumentsStringForProblemReporter(),
            "--clientUpdatePath='C:/x y' --disableUpdateMessageBox --updateStrategy='Prefetch'");
}

TEST(CmdlineOptionsTest, MaskedOptionsAndArgumentForms) {
  const std::string token = "0123456789abcdefghijklmnopqrstuvwxyz";
  EXPECT_TRUE(isMaskedOption("loginUser"));
  EXPECT_TRUE(isMaskedOption("branchPassword"));
  EXPECT_TRUE(isMaskedOption("mailRuAuthCode"));
  EXPECT_FALSE(isMaskedOption("gameId"));

  EXPECT_EQ(CmdlineOptions::createArgument("loginUser", token, false), "--loginUser=" + token);
  EXPECT_THAT(CmdlineOptions::createArgument("loginUser", token, true), Not(HasSubstr(token)));
  EXPECT_THAT(CmdlineOptions::createArgument("loginUser", token, true), HasSubstr("..."));
  EXPECT_EQ(CmdlineOptions::createArgument("gameId", "12", true), "--gameId=12");
  EXPECT_EQ(CmdlineOptions::createArgument("verify", "", true), "--verify");
  EXPECT_EQ(CmdlineOptions::createArgumentSingleQuoted("path", "a b"), "--path='a b'");
  EXPECT_EQ(CmdlineOptions::createArgumentQuoted("verify", "", false), "--verify");
}

TEST(CmdlineOptionsTest, KeyValueArguments) {
  const auto pairs = CmdlineOptions::parseKeyValueArguments("a=1  b=2 a=3", " ");
  EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
  EXPECT_TRUE(CmdlineOptions::parseKeyValueArguments("", " ").empty());
  EXPECT_THROW(CmdlineOptions::parseKeyValueArguments("a=1 b", " "), CmdlineOptionsError);
}

TEST(CmdlineOptionsTest, CopiesParseIntoThemselves) {
  CmdlineOptions original({});
  CmdlineOptions copy = original;
  copy.processParams({"--verify"});
  EXPECT_TRUE(copy.verify());
  EXPECT_FALSE(original.verify());
}

TEST(CmdlineOptionsTest, OwnProcessArgumentsStartWithTheExecutable) {
  const auto arguments = parseCommandLineArguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_THAT(arguments.front(), HasSubstr("tavrel_commandline_tests"));
}
