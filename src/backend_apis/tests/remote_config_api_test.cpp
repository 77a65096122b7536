#include "backend_apis/remote_config_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "client_base/client_identity.h"
#include "problem_reporter/problem_reporter.h"
#include "product_management/product_configuration.h"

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

namespace tavrel::backend_apis {
namespace {

using product_management::ProductConfiguration;

class RecordingLegacyTransport : public problem_reporter::legacy::LegacyReportTransport {
public:
  void post(const problem_reporter::legacy::LegacyReport& report) override { reports.push_back(report); }
  std::vector<problem_reporter::legacy::LegacyReport> reports;
};

class ProductConfigurationApiTest : public BackendApiTest {
protected:
  ProductConfigurationApiTest() {
    auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
    previous_ = reporter.setTransport(reports_);
    reporter.setMinimumInterval(std::chrono::seconds(0));
  }
  ~ProductConfigurationApiTest() override {
    problem_reporter::legacy::ProblemReporter::Instance().setTransport(previous_);
  }

  std::pair<ProductConfiguration, ProductConfiguration> fetchGame(const std::string& document, int status = 200) {
    backend_.route("GET", gamePath_, CannedResponse{.status = status, .body = document});
    return run([&] { return api_.fetchConfiguration(product_, "game-client"); });
  }

  std::string failureOf(const std::string& document, int status = 200) {
    return testing_support::thrownMessage([&] { fetchGame(document, status); });
  }

  static bool isEmpty(const ProductConfiguration& configuration) {
    return !configuration.cloudSaves() && !configuration.overlay() && !configuration.installation();
  }

  const fundamentals::ProductId product_{"1207658924"};
  const std::string gamePath_ = "/components/tavrel_client/clients/game-client";
  std::shared_ptr<RecordingLegacyTransport> reports_ = std::make_shared<RecordingLegacyTransport>();
  std::shared_ptr<problem_reporter::legacy::LegacyReportTransport> previous_;
  RemoteConfigApi api_{abort_, *manager_};
};

TEST_F(ProductConfigurationApiTest, BothPlatformsShareTheInstallationRules) {
  auto [windows, macOs] = fetchGame(
      R"({"content": {"Windows": {}, "MacOS": {}, "installation": {"dlcs": [], "installDlcsWithBaseGame": true}}})");
  ASSERT_TRUE(windows.installation());
  EXPECT_EQ(windows.installation(), macOs.installation());
  std::tie(windows, macOs) = fetchGame(R"({"content": {"Windows": {}, "MacOS": {}}})");
  EXPECT_TRUE(isEmpty(windows) && isEmpty(macOs));
  EXPECT_EQ(product_, windows.productId());
  EXPECT_TRUE(reports_->reports.empty());
  EXPECT_FALSE(backend_.requests(gamePath_).back().header("Authorization"));
}

TEST_F(ProductConfigurationApiTest, MissingPartsOfTheDocumentAreNamed) {
  EXPECT_THAT(failureOf(R"({"content": {}})"),
              testing::HasSubstr("is missing configurations for the following platforms: Windows, MacOS."));
  EXPECT_THAT(failureOf(R"({"content": {"MacOS": {}}})"),
              testing::HasSubstr("is missing configurations for the following platforms: Windows."));
  EXPECT_THAT(failureOf(R"({"other": {}})"), testing::HasSubstr("is missing 'content' object."));
  EXPECT_TRUE(reports_->reports.empty());
}

TEST_F(ProductConfigurationApiTest, UnusableAnswersAreReportedExceptAMissingDocument) {
  auto [windows, macOs] = fetchGame("", 404);
  EXPECT_TRUE(isEmpty(windows) && isEmpty(macOs));
  EXPECT_TRUE(reports_->reports.empty());

  EXPECT_EQ("Remote product configuration for '1207658924' is empty!", failureOf(""));
  ASSERT_EQ(1u, reports_->reports.size());
  EXPECT_THAT(reports_->reports.at(0).message, testing::HasSubstr(R"("responseCode":200)"));
  EXPECT_THAT(reports_->reports.at(0).preface, testing::EndsWith("\nerror: Fetched config is empty\n"));

  EXPECT_EQ("Failed to deserialize remote config for product '1207658924'. Content: 'nope'", failureOf("nope"));
  EXPECT_EQ("Parsing-Product-Configuration-Failed", reports_->reports.at(1).problemType);
  EXPECT_EQ("nope", reports_->reports.at(1).preface);

  // Last: a server error holds back further requests to the endpoint.
  EXPECT_THAT(failureOf("", 500), testing::HasSubstr("Response code '500 - Internal Server Error'."));
  ASSERT_EQ(3u, reports_->reports.size());
  EXPECT_EQ("Fetching-Product-Configuration-Failed", reports_->reports[2].problemType);
  EXPECT_THAT(reports_->reports[2].message, testing::HasSubstr(R"("responseCode":500)"));
  EXPECT_THAT(reports_->reports[2].preface, testing::EndsWith("\nerror: Fetching failed\n"));
}

TEST_F(ProductConfigurationApiTest, NothingIsSentWhenAbortedOrForAnUnknownSystem) {
  EXPECT_EQ("Unknown operating system value: 23", testing_support::thrownMessage([&] {
              api_.fetchConfiguration(product_, "game-client", fundamentals::platform::OperatingSystem::unsupported);
            }));
  EXPECT_THROW(run([&] { return api_.fetchConfiguration(product_, ""); }), std::logic_error);
  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  const auto [windows, macOs] = api_.fetchConfiguration(product_, "");
  EXPECT_TRUE(isEmpty(windows) && isEmpty(macOs));
  EXPECT_EQ(0u, backend_.requestCount());
}

TEST_F(ProductConfigurationApiTest, OneSystemGetsItsOwnPlatformsConfiguration) {
  backend_.route("GET", gamePath_,
                 CannedResponse{.body = R"({"content": {"Windows": {}, "MacOS": {"overlay": {"supported": true}}}})"});
  const auto macOs = run([&] {
    return api_.fetchConfiguration(product_, "game-client", fundamentals::platform::OperatingSystem::macOSSonoma);
  });
  const auto windows = run(
      [&] { return api_.fetchConfiguration(product_, "game-client", fundamentals::platform::OperatingSystem::win10); });
  EXPECT_NE(windows.overlay(), macOs.overlay());
}

}  // namespace
}  // namespace tavrel::backend_apis
