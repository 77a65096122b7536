#include "analytics/analytics.h"

#include "preferences/environment_preferences.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"

#include "tests/support/temporary_root.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using namespace tavrel::analytics;
using tavrel::service_library::ApplicationEnvironment;
using tavrel::service_library::Logger;
namespace environment_preferences = tavrel::preferences::environment_preferences;

namespace {

fs::path environmentFile() {
  return fs::path(ApplicationEnvironment::GetApplicationSupportRootPath()) / "environment.json";
}

class AnalyticsTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    Logger::Start("AnalyticsTests", (tavrel::test_support::temporaryRoot() / "Logs" / "analytics.log").string(), "0",
                  "0", {{"Analytics", 6}}, 6, 1, 1, tavrel::service_library::ConsoleChannelStream::NoConsole, false);
  }

  void TearDown() override {
    fs::remove(environmentFile());
    environment_preferences::internals::resetEnvironmentPreferences();
  }

  static void enableChannel(unsigned level) {
    tavrel::test_support::writeTextFile(
        environmentFile(), R"({"loggingChannels": [{"name": "Analytics", "level": )" + std::to_string(level) + "}]}");
    environment_preferences::internals::resetEnvironmentPreferences();
  }

  // The samples of `metric` among the recent log lines, parsed.
  static std::vector<Poco::JSON::Object::Ptr> samples(const std::string& metric) {
    std::vector<Poco::JSON::Object::Ptr> found;
    std::istringstream lines(Logger::GetRecentLogs());
    for (std::string line; std::getline(lines, line);) {
      const auto start = line.find("{ \"sample\"");
      if (start == std::string::npos) {
        continue;
      }
      Poco::JSON::Parser parser;
      const auto root = parser.parse(line.substr(start)).extract<Poco::JSON::Object::Ptr>();
      const auto sample = root->getObject("sample");
      if (sample->getValue<std::string>("metric") == metric) {
        found.push_back(sample);
      }
    }
    return found;
  }
};

TEST_F(AnalyticsTest, NothingIsWrittenUnlessTheChannelIsEnabledAtInformation) {
  EXPECT_FALSE(analyticsEnabled());
  registerSample("disabledMetric", std::int64_t{1}, {});
  enableChannel(5);
  EXPECT_FALSE(analyticsEnabled());
  registerSample("disabledMetric", std::int64_t{2}, {});
  EXPECT_TRUE(samples("disabledMetric").empty());
}

TEST_F(AnalyticsTest, SamplesAreJsonLinesWithTheirValues) {
  enableChannel(7);
  ASSERT_TRUE(analyticsEnabled());
  registerSample("count", std::uint64_t{42}, {startedTag()});
  registerSample("duration", 1.5, {});
  registerSample("phase", std::string("browser"), {{"event", "finished"}});
  registerSample("nothing", Tags{});

  const auto count = samples("count");
  ASSERT_EQ(count.size(), 1u);
  EXPECT_EQ(count[0]->getValue<std::uint64_t>("value"), 42u);
  EXPECT_EQ(count[0]->getObject("tags")->getValue<std::string>("event"), "started");
  EXPECT_GT(count[0]->getValue<std::int64_t>("timestampMs"), 1600000000000);
  EXPECT_FALSE(count[0]->getValue<std::string>("threadId").empty());
  EXPECT_DOUBLE_EQ(samples("duration").at(0)->getValue<double>("value"), 1.5);
  EXPECT_EQ(samples("phase").at(0)->getValue<std::string>("value"), "browser");
  EXPECT_TRUE(samples("nothing").at(0)->isNull("value"));
  EXPECT_THAT(Logger::GetRecentLogs(), testing::HasSubstr("\"tags\" : {  } } }"));
}

TEST_F(AnalyticsTest, TextsWithQuotesStillGiveValidJson) {
  enableChannel(6);
  registerSample("quoted", std::string("say \"hi\"\\ \n"), {{"pa\"th", "C:\\games\\\"x\""}});
  const auto quoted = samples("quoted");
  ASSERT_EQ(quoted.size(), 1u);
  EXPECT_EQ(quoted[0]->getValue<std::string>("value"), "say \"hi\"\\ \n");
  EXPECT_EQ(quoted[0]->getObject("tags")->getValue<std::string>("pa\"th"), "C:\\games\\\"x\"");
}

TEST_F(AnalyticsTest, GuardsRecordOpeningAndClosingSamples) {
  enableChannel(6);
  {
    InitializationSampleRegistrar init("browser", {startedTag()}, {finishedTag()});
    init.step("cefReady", {});
    init.step("ignored", {{"step", "callerStep"}});
    EXPECT_EQ(samples("clientInitialization").size(), 3u);
  }
  const auto recorded = samples("clientInitialization");
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[0]->getObject("tags")->getValue<std::string>("event"), "started");
  EXPECT_EQ(recorded[1]->getObject("tags")->getValue<std::string>("step"), "cefReady");
  EXPECT_EQ(recorded[2]->getObject("tags")->getValue<std::string>("step"), "callerStep");
  EXPECT_EQ(recorded[3]->getObject("tags")->getValue<std::string>("event"), "finished");
  for (const auto& sample : recorded) {
    EXPECT_EQ(sample->getValue<std::string>("value"), "browser");
  }
}

}  // namespace
