#include "backend_apis/remote_config_api.h"

#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "client_base/client_identity.h"

namespace tavrel::backend_apis {
namespace {

using communication::ClientRemoteConfiguration;
using test_support::CannedResponse;
using testing_support::BackendApiTest;

TAVREL_QT_APPLICATION_FOR_TESTS();

const std::string clientConfigPath = "/components/tavrel_client";

class RemoteConfigApiTest : public BackendApiTest {
protected:
  fundamentals::Optional<ClientRemoteConfiguration> fetch(const std::string& document, int status = 200) {
    backend_.route("GET", clientConfigPath, CannedResponse{.status = status, .body = document});
    return run([&] { return api_.fetchClientRemoteConfig(); });
  }

  RemoteConfigApi api_{abort_, *manager_};
};

TEST_F(RemoteConfigApiTest, TheClientsDocumentIsAskedForWithoutTokenAndForTheComponentVersion) {
  const auto configuration = fetch(R"({"content": {}})");
  ASSERT_TRUE(configuration);
  EXPECT_EQ(R"({"content": {}})", configuration->json);
  EXPECT_TRUE(configuration->schedulingDelays.empty());
  EXPECT_TRUE(configuration->experiments.empty());
  EXPECT_TRUE(configuration->disabledProtocolCommands.empty());
  const auto request = onlyRequest(clientConfigPath);
  EXPECT_EQ("component_version=" + internals::componentVersion(fmt::format("{}", client_base::tavrelVersion())),
            request.query);
  EXPECT_FALSE(request.header("Authorization"));
  EXPECT_EQ("1.2.3", internals::componentVersion("1.2.3.4"));
  EXPECT_EQ("5", internals::componentVersion("5"));
  EXPECT_EQ("components/tavrel_client/clients/abc", http_request::createRemoteConfigRequest("abc").path.toStdString());
}

TEST_F(RemoteConfigApiTest, DelaysExperimentsAndDisabledCommandsAreRead) {
  const auto configuration = fetch(R"({"content": {
      "autoUpdates": {"schedulingDelays": [{"hoursSinceLastPlayed": 24, "delayByHours": 2},
                                           {"hoursSinceLastPlayed": 24, "delayByHours": 9},
                                           {"hoursSinceLastPlayed": 0, "delayByHours": 1}]},
      "experiments": [{"id": "one", "variantCount": 1}, {"id": "two", "variantCount": 3, "finalVariant": 2},
                      {"id": "three", "variantCount": 2, "finalVariant": 2}, {"id": "four", "variantCount": 2}],
      "disabledProtocolCommands": ["Open", "Close", "Open"]}})");
  ASSERT_TRUE(configuration);
  EXPECT_EQ((std::map<std::chrono::hours, std::chrono::hours>{{std::chrono::hours(0), std::chrono::hours(1)},
                                                              {std::chrono::hours(24), std::chrono::hours(2)}}),
            configuration->schedulingDelays);
  ASSERT_EQ(2u, configuration->experiments.size());
  EXPECT_EQ(experiments::ExperimentId("two"), configuration->experiments[0].id());
  EXPECT_EQ(experiments::ExperimentId("four"), configuration->experiments[1].id());
  EXPECT_EQ((std::set<std::string>{"Close", "Open"}), configuration->disabledProtocolCommands);
}

TEST_F(RemoteConfigApiTest, MistypedCommandsEmptyOnlyTheirSet) {
  const auto configuration = fetch(R"({"content": {"disabledProtocolCommands": ["Open", 5],
      "autoUpdates": {"schedulingDelays": [{"hoursSinceLastPlayed": 1, "delayByHours": 2}]}}})");
  ASSERT_TRUE(configuration);
  EXPECT_TRUE(configuration->disabledProtocolCommands.empty());
  EXPECT_EQ(1u, configuration->schedulingDelays.size());
}

TEST_F(RemoteConfigApiTest, UnusableAnswersAndDocumentsGiveNoConfiguration) {
  const struct {
    int status;
    std::string document;
  } cases[] = {
      {404, R"({"content": {}})"},
      {204, ""},
      {200, ""},
      {200, "[1]"},
      {200, R"({"other": {}})"},
      {200, R"({"content": {"experiments": [5]}})"},
      {200, R"({"content": {"experiments": {}}})"},
      {200, R"({"content": {"autoUpdates": {"schedulingDelays": [{"delayByHours": 2}]}}})"},
      {200, R"({"content": {"autoUpdates": 3}})"},
  };
  for (const auto& test : cases) EXPECT_FALSE(fetch(test.document, test.status)) << test.document;
}

}  // namespace
}  // namespace tavrel::backend_apis
