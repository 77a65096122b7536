#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/action_publisher.h"
#include "external_platforms/plugin_actions.h"
#include "frontend_communication/message_from_browser_dispatcher.h"
#include "frontend_communication/plugin_platform_message_handler.h"
#include "frontend_communication/tests/page_test_support.h"
#include "tests/support/log_capture.h"

namespace tavrel::frontend_communication {
namespace {

using fundamentals::SupportedPlatform;
using testing::HasSubstr;
using namespace testing_support;
using namespace external_platforms;
using Texts = std::vector<std::string>;

[[maybe_unused]] const bool integrationLogging = test_support::startTestLoggerBeforeTests({});

class IntegrationCommands : public testing::Test {
protected:
  void SetUp() override {
    drainBus();
    dispatcher_.registerPageHandler(handler_);
  }
  std::string send(const std::string& command, const std::string& arguments) {
    recorder_.actions.clear();
    page_.texts.clear();
    test_support::LogCapture log;
    dispatcher_.dispatch(commandText(command, arguments));
    drainBus();
    return log.lines();
  }
  RecordingPage page_;
  PluginPlatformMessageHandler handler_{page_};
  MessageFromBrowserDispatcher dispatcher_;
  ActionRecorder recorder_;
};

TEST_F(IntegrationCommands, PluginsStartAndStop) {
  send("StartPlugin", R"({"pluginId":"p1","pluginPlatform":"steam"})");
  EXPECT_EQ(recorder_.only<StartPluginAction>().pluginId(), (PluginId{SupportedPlatform("steam"), "p1"}));
  send("StopPlugin", R"({"pluginId":"p1","pluginPlatform":"steam"})");
  EXPECT_TRUE(recorder_.only<StopPluginAction>().removeWhenStopped());
  EXPECT_THAT(send("StartPlugin", R"({"pluginPlatform":"steam"})"),
              HasSubstr("Failed to parse 'StartPlugin' message from frontend. Failed to locate JSON field 'pluginId'. "
                        "extracting pluginId"));
  EXPECT_THAT(send("StartPlugin", R"({"pluginId":"p1","pluginPlatform":""})"),
              HasSubstr("Failed to parse 'StartPlugin' message from frontend. "));
  EXPECT_THAT(send("StopPlugin", ""), HasSubstr("Failed to parse 'StopPlugin' message from frontend. "));
  EXPECT_TRUE(recorder_.actions.empty());
}

TEST_F(IntegrationCommands, PlatformCommands) {
  send("StartPlatformImport", R"({"Platform":"gog"})");
  const auto& import = recorder_.only<StartPlatformImportAction>();
  EXPECT_EQ(import.platform(), SupportedPlatform("gog"));
  EXPECT_FALSE(import.flag());
  send("PlatformLoginAbort", R"({"Platform":"gog"})");
  recorder_.only<PlatformLoginAbortAction>();
  send("ImportGameLibrarySettings", R"({"Platform":"gog"})");
  recorder_.only<PlatformImportLibrarySettingsAction>();
  send("DisconnectPlatform", R"({"Platform":"epic"})");
  EXPECT_EQ(recorder_.only<DisconnectPlatformAction>().platform(), SupportedPlatform("epic"));
  EXPECT_THAT(send("DisconnectPlatform", R"({"Platform":"zarn"})"),
              HasSubstr("Unable to 'DisconnectPlatform' from ZARN platform."));
  EXPECT_THAT(send("StartPlatformImport", "{}"),
              HasSubstr("Message 'StartPlatformImport' does not contain 'Arguments' object."));
  for (const std::string command : {"PlatformLoginAbort", "DisconnectPlatform", "ImportGameLibrarySettings"})
    EXPECT_THAT(send(command, "{}"), HasSubstr("Message '" + command + "' does not contain 'Platform' object."));
  for (const std::string& arguments :
       {std::string(), std::string(R"({"Platform":""})"), std::string(R"({"Platform":null})")})
    EXPECT_THAT(send("PlatformLoginAbort", arguments),
                HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
  EXPECT_TRUE(recorder_.actions.empty());
}

TEST_F(IntegrationCommands, SignInStepsCarryTheirParametersUnlogged) {
  const auto lines =
      send("PlatformLoginCredentials", R"({"Platform":"epic","Step":"2fa","password":"pa55w0rdX","code":123456})");
  const auto& step = recorder_.only<PlatformLoginCredentialsAction>();
  EXPECT_EQ(step.step(), "2fa");
  EXPECT_EQ(step.parameters(), (std::map<std::string, std::string>{{"code", "123456"}, {"password", "pa55w0rdX"}}));
  EXPECT_TRUE(step.cookies().empty());
  EXPECT_THAT(lines, HasSubstr("'PlatformLoginCredentials' command handling for Platform 'epic' with step '2fa'."));
  EXPECT_THAT(lines, testing::Not(HasSubstr("pa55w0rdX")));
  EXPECT_THAT(send("PlatformLoginCredentials", R"({"Platform":"epic"})"),
              HasSubstr("Message 'PlatformLoginCredentials' does not contain 'Step' object."));
  EXPECT_THAT(send("PlatformLoginCredentials", R"({"Step":"1"})"),
              HasSubstr("Message 'PlatformLoginCredentials' does not contain 'Platform' object."));
  EXPECT_TRUE(recorder_.actions.empty());
}

TEST_F(IntegrationCommands, AccountsAndPluginsReachThePage) {
  communication::ActionPublisher publisher;
  publisher.publishAction<ExternalAccountConflictAction>(SupportedPlatform("steam"), fundamentals::nullopt,
                                                         fundamentals::nullopt);
  publisher.publishAction<ExternalAccountsUpdatedAction>(std::vector<ExternalAccount>{});
  publisher.publishAction<ExternalAccountsUpdatedAction>(std::vector<ExternalAccount>{
      {{SupportedPlatform("psn"), "77"}, std::chrono::seconds(1'700'000'000), std::string("Ann")}});
  PluginDetails bare{"p0",
                     SupportedPlatform("gog"),
                     PluginState::neverLogged,
                     PluginSupportType::communitySearchable,
                     fundamentals::nullopt,
                     fundamentals::nullopt,
                     fundamentals::nullopt,
                     fundamentals::nullopt,
                     fundamentals::nullopt,
                     {}};
  PluginDetails full{"p1",
                     SupportedPlatform("steam"),
                     PluginState::synchronizing,
                     PluginSupportType::official,
                     fundamentals::Version(1, 2, 3, 4),
                     std::string("Steam"),
                     std::string("ann"),
                     std::string("u1"),
                     external_platforms_fundamentals::Feature(0x1 | 0x10 | 0x100),
                     {{"Pass", true, {true, true}}, {"Other", fundamentals::nullopt, {false, false}}}};
  publisher.publishAction<SendPluginsDetailsAction>(std::vector<PluginDetails>{bare, full});
  drainBus();
  EXPECT_EQ(
      page_.texts,
      (Texts{R"({"Arguments":{"AttemptedExternalUserName":null,"LinkedExternalUserName":null,"Platform":"steam"},)"
             R"("Command":"PlatformLoginConflict"})",
             R"({"Arguments":{"externalAccounts":[  ]},"Command":"ExternalAccounts"})",
             R"({"Arguments":{"externalAccounts":[ {"loggedInAt":"2023-11-14T22:13:20Z","platformId":"psn",)"
             R"("userId":"u/psn_77","userName":"Ann"} ]},"Command":"ExternalAccounts"})",
             R"({"Arguments":{"availablePlugins":[ {"installed":false,"installedVersion":null,"pluginId":"p0",)"
             R"("pluginName":null,"pluginPlatform":"gog","pluginState":"neverLogged","subscriptions":[  ],)"
             R"("supportType":"communitySearchable","supportedFeatures":null,"userId":null,"userName":null}, )"
             R"({"installed":true,"installedVersion":"1.2.3.4","pluginId":"p1","pluginName":"Steam",)"
             R"("pluginPlatform":"steam","pluginState":"synchronizing","subscriptions":[ {"discoverability":)"
             R"([ "automatic", "userEnabled" ],"isOwned":true,"name":"Pass"}, {"discoverability":[  ],)"
             R"("isOwned":null,"name":"Other"} ],"supportType":"official",)"
             R"("supportedFeatures":[ "ImportInstalledGames", "Chat" ],"userId":"u1","userName":"ann"} ]},)"
             R"("Command":"PluginsDetails"})"}));
}

}  // namespace
}  // namespace tavrel::frontend_communication
