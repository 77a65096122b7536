#include "commandline_tavrel/cmdline_options_tavrel.h"

#include "service_library/logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel::commandline_tavrel;
using tavrel::commandline::CmdlineOptionsError;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST(CmdlineOptionsTavrelTest, DefaultsWithoutArguments) {
  const CmdlineOptionsTavrel options({});
  EXPECT_EQ(options.cefLogging(), "info");
  EXPECT_EQ(options.urlProtocol(), "");
  EXPECT_FALSE(options.elevated() || options.deelevated() || options.force() || options.cleanup() ||
               options.firstRun() || options.runWithoutUpdating() || options.installerLaunch() ||
               options.enablePreviewUpdates() || options.showLoginPopup() || options.debugLaunch());
  EXPECT_FALSE(options.productId());
  EXPECT_EQ(options.clientVersion(), "1.1.0.0");
}

TEST(CmdlineOptionsTavrelTest, ParsesClientAndSharedOptionsTogether) {
  const CmdlineOptionsTavrel options({"/Applications/ZARN Tavrel", "--gameId=1234567890", "--command=RunGame",
                                      "--dlcId=1,2,,3", "--buildId=1,234", "--singleGameMode=a=1 b=2",
                                      "--authMethod=Register", "--silent", "--installerlaunch", "--repositoryPath=/r"});
  EXPECT_EQ(options.productId(), "1234567890");
  EXPECT_EQ(options.command(), "rungame");
  EXPECT_EQ(options.dlcIds(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(options.buildId(), 1234u);
  EXPECT_EQ(options.singleGameModeArguments(), (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(options.authMethod(), "register");
  EXPECT_TRUE(options.silent());
  EXPECT_TRUE(options.installerLaunch());
  EXPECT_EQ(options.repositoryPath(), "/r");
  EXPECT_THAT(options.nonOptionArguments(), ElementsAre("/Applications/ZARN Tavrel"));
  EXPECT_THAT(options.createArgumentsList(false),
              ElementsAre("--authMethod=Register", "--buildId=1,234", "--command=RunGame", "--dlcId=1,2,,3",
                          "--gameId=1234567890", "--installerlaunch", "--repositoryPath=/r", "--silent",
                          "--singleGameMode=a=1 b=2"));
}

TEST(CmdlineOptionsTavrelTest, CommunicationServicePathHintMustBeAbsolute) {
  const CmdlineOptionsTavrel relative({"--comServPathHint=services/comm"});
  EXPECT_FALSE(relative.communicationServicePathHint());
  EXPECT_THAT(relative.createArgumentsList(false), ElementsAre("--comServPathHint=services/comm"));

  const CmdlineOptionsTavrel absolute({"--comServPathHint=/opt/tavrel/comm"});
  EXPECT_EQ(absolute.communicationServicePathHint(), "/opt/tavrel/comm");
}

TEST(CmdlineOptionsTavrelTest, MalformedValuesEndConstructionWithAClearError) {
  struct Case {
    std::string argument;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"--buildId=latest", "buildId needs an unsigned decimal number"},
      {"--buildId=-5", "buildId needs an unsigned decimal number"},
      {"--singleGameMode=a=1 b", "'b' is not a key=value pair"},
  };
  for (const auto& [argument, expected] : cases) {
    try {
      CmdlineOptionsTavrel options({argument});
      ADD_FAILURE() << argument << " was accepted";
    } catch (const CmdlineOptionsError& error) {
      EXPECT_THAT(error.message(), HasSubstr(expected)) << argument;
    }
  }
}

TEST(CmdlineOptionsTavrelTest, CredentialsAreMaskedInLoggedAndReportedTexts) {
  const std::string token = "eyJhbGciOiJIUzI1NiJ9.refresh.token.value";
  const std::string password = "branch-secret-password";
  const std::string code = "mailru-auth-code-123456";
  const CmdlineOptionsTavrel options(
      {"--loginUser=" + token, "--branchPassword=" + password, "--mailRuAuthCode=" + code, "--gameId=42"});
  EXPECT_EQ(options.refreshToken(), token);
  EXPECT_EQ(options.branchPassword(), password);
  EXPECT_EQ(options.mailRuAuthCode(), code);

  for (const auto& text :
       {options.createArgumentsStringForLogging(), options.createArgumentsStringForProblemReporter()}) {
    EXPECT_THAT(text, Not(HasSubstr(token)));
    EXPECT_THAT(text, Not(HasSubstr(password)));
    EXPECT_THAT(text, Not(HasSubstr(code)));
    EXPECT_THAT(text, HasSubstr("--gameId="));
  }
  EXPECT_THAT(options.createArgumentsList(false), testing::Contains("--loginUser=" + token));
}

TEST(CmdlineOptionsTavrelTest, PlainSettersComposeAnotherStart) {
  CmdlineOptionsTavrel quit({});
  quit.setCommand(std::string(command_strings::shutdown));
  EXPECT_THAT(quit.createArgumentsListQuoted(false), ElementsAre("--command=\"shutdown\""));

  CmdlineOptionsTavrel show({});
  show.setProductId("1207658924").setShowView("library").setElevated(false).setRunWithoutUpdating();
  EXPECT_FALSE(show.elevated());
  EXPECT_TRUE(show.runWithoutUpdating());
  EXPECT_THAT(show.createArgumentsList(false),
              ElementsAre("--elevated", "--gameId=1207658924", "--runWithoutUpdating", "--showView=library"));

  // A copy keeps parsing into itself.
  CmdlineOptionsTavrel copy = show;
  copy.processParams({"--force"});
  EXPECT_TRUE(copy.force());
  EXPECT_FALSE(show.force());
}
