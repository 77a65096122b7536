#include "service_library/environment_settings.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"
#include "service_library/service_controller.h"

#include "tests/support/temporary_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace tavrel::service_library;
using EnvironmentType = EnvironmentSettings::EnvironmentType;
using tavrel::test_support::TemporaryFolder;
using testing::HasSubstr;

namespace {

fs::path environmentJson() {
  return fs::path(std::getenv("TAVREL_SHARED_DIR")) / "ZARN.com" / "Tavrel" / "environment.json";
}

class EnvironmentSettingsTest : public testing::Test {
protected:
  void SetUp() override {
    Logger::ChangeLogFile("Client", (logs_.path() / "Client.log").string(), "1", "today", {}, 6, 5, 5,
                          ConsoleChannelStream::NoConsole, false);
    internals::resetEnvironmentSettings();
    fs::remove(environmentJson());
  }
  void TearDown() override {
    fs::remove(environmentJson());
    internals::resetEnvironmentSettings();
  }

  TemporaryFolder logs_;
};

TEST_F(EnvironmentSettingsTest, FileVariants) {
  struct Case {
    std::optional<std::string> contents;  // no file when empty
    EnvironmentType type;
    std::string name;
    bool updates;
    bool softAssert;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {std::nullopt, EnvironmentType::Production, "prod", true, false, ""},
      {R"({"environmentType": ""})", EnvironmentType::Production, "prod", true, false, ""},
      {R"({"environmentType": "production"})", EnvironmentType::Production, "prod", true, false, ""},
      {R"({"environmentType": "preproduction"})", EnvironmentType::Preproduction, "preprod", true, false, ""},
      {R"({"environmentType": "development"})", EnvironmentType::Development, "dev", true, false, ""},
      {R"({"environmentType": "test", "updatesEnabled": false, "softAssert": true})", EnvironmentType::Test, "test",
       false, true, ""},
      {R"({"environmentType": null, "updatesEnabled": null})", EnvironmentType::Production, "prod", true, false, ""},
      {R"({"environmentType": "Production"})", EnvironmentType::Production, "prod", true, false,
       "Unknown environment type: Production. Using default instead (code: 3)."},
      {R"([1, 2])", EnvironmentType::Production, "prod", true, false, "Failed to initialise environment settings"},
      {R"({"environmentType": "test",)", EnvironmentType::Production, "prod", true, false,
       "Failed to initialise environment settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents.value_or("<no file>"));
    internals::resetEnvironmentSettings();
    fs::remove(environmentJson());
    if (c.contents) {
      tavrel::test_support::writeTextFile(environmentJson(), *c.contents);
    }
    EXPECT_EQ(EnvironmentSettings::GetEnvironment(), c.type);
    EXPECT_EQ(EnvironmentSettings::IsProduction(), c.type == EnvironmentType::Production);
    EXPECT_EQ(EnvironmentSettings::GetEnvironmentName(), c.name);
    EXPECT_EQ(EnvironmentSettings::IsSelfUpdateEnabled(), c.updates);
    EXPECT_EQ(EnvironmentSettings::hasSoftAssertions(), c.softAssert);
    const std::string recent = Logger::GetRecentLogs();
    if (!c.logged.empty()) {
      EXPECT_THAT(recent, HasSubstr(c.logged));
    }
    EXPECT_EQ(recent.find(c.logged.empty() ? "environment" : "Failed to initialise Failed"), std::string::npos);
    Logger::Info("--- next case ---");
  }
}

TEST_F(EnvironmentSettingsTest, FileIsReadOnceAndSoftAssertionsCanBeSwitched) {
  tavrel::test_support::writeTextFile(environmentJson(), R"({"environmentType": "test"})");
  EXPECT_EQ(EnvironmentSettings::GetEnvironmentName(), "test");
  tavrel::test_support::writeTextFile(environmentJson(), R"({"environmentType": "development"})");
  EXPECT_EQ(EnvironmentSettings::GetEnvironmentName(), "test");

  EnvironmentSettings::enableSoftAssertions();
  EXPECT_TRUE(EnvironmentSettings::hasSoftAssertions());
  EnvironmentSettings::disableSoftAssertions();
  EXPECT_FALSE(EnvironmentSettings::hasSoftAssertions());
  const std::string recent = Logger::GetRecentLogs();
  EXPECT_THAT(recent, HasSubstr("]: Enabling soft assertions.\n"));
  EXPECT_THAT(recent, HasSubstr("]: Disabling soft assertions.\n"));
}

class ApplicationEnvironmentTest : public testing::Test {
protected:
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(ApplicationEnvironmentTest, FoldersFollowTheEnvironmentOnEveryCall) {
  set("TAVREL_SHARED_DIR", "/srv/shared/");
  set("XDG_DATA_HOME", "/home/ann/.data");
  set("HOME", "/home/ann");
  EXPECT_EQ(ApplicationEnvironment::GetZarnSupportRootPath(), "/srv/shared/ZARN.com");
  EXPECT_EQ(ApplicationEnvironment::GetApplicationSupportRootPath(), "/srv/shared/ZARN.com/Tavrel");
  EXPECT_EQ(ApplicationEnvironment::GetLogsPath(), "/srv/shared/ZARN.com/Tavrel/Logs");
  EXPECT_EQ(ApplicationEnvironment::GetWebcachePath(), "/srv/shared/ZARN.com/Tavrel/WebCache");
  EXPECT_EQ(ApplicationEnvironment::GetIconCachePath(), "/srv/shared/ZARN.com/Tavrel/IconsCache");
  EXPECT_EQ(ApplicationEnvironment::GetCrashDumpPath(), "/srv/shared/ZARN.com/Tavrel/CrashDumps");
  EXPECT_EQ(ApplicationEnvironment::GetRedistributablePackagePath(), "/srv/shared/ZARN.com/Tavrel/redists");
  EXPECT_EQ(ApplicationEnvironment::GetGlobalRedistributablePackagePath(),
            ApplicationEnvironment::GetRedistributablePackagePath());
  EXPECT_EQ(ApplicationEnvironment::GetGlobalSupportPackagePath(), "/srv/shared/ZARN.com/Tavrel");
  EXPECT_EQ(ApplicationEnvironment::GetZarnSupportUserRootPath(), "/home/ann/.data/ZARN.com");
  EXPECT_EQ(ApplicationEnvironment::GetApplicationSupportUserRootPath(), "/home/ann/.data/ZARN.com/Tavrel");
  EXPECT_EQ(ApplicationEnvironment::appDataLocal(), "/home/ann/.data");
  EXPECT_EQ(ApplicationEnvironment::libraryAppSupportPath(), "/home/ann/.data");
  EXPECT_EQ(ApplicationEnvironment::homePath(), "/home/ann");
  EXPECT_EQ(ApplicationEnvironment::documentsPath(), "/home/ann/Documents");
  EXPECT_EQ(ApplicationEnvironment::GetUserDataRootPath(), "/home/ann/Documents/ZARN Tavrel");

  set("TAVREL_SHARED_DIR", std::nullopt);
  EXPECT_EQ(ApplicationEnvironment::GetZarnSupportRootPath(), "/home/ann/.data/tavrel-shared/ZARN.com");
  set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(ApplicationEnvironment::GetZarnSupportRootPath(), "/home/ann/.local/share/tavrel-shared/ZARN.com");
  EXPECT_EQ(ApplicationEnvironment::GetZarnSupportUserRootPath(), "/home/ann/.local/share/ZARN.com");
}

TEST_F(ApplicationEnvironmentTest, ProgramPathsAndMissingLookUps) {
  const std::string executable = ApplicationEnvironment::GetExecutablePath();
  EXPECT_EQ(fs::path(executable), fs::canonical("/proc/self/exe"));
  EXPECT_EQ(ApplicationEnvironment::GetExecutableDirectoryPath(), fs::path(executable).parent_path().string());
  EXPECT_EQ(ApplicationEnvironment::GetResourceDirectoryPath(),
            ApplicationEnvironment::GetExecutableDirectoryPath() + "/Resources");
  EXPECT_THROW(ApplicationEnvironment::gamesPath(), std::logic_error);
  EXPECT_THROW(ApplicationEnvironment::appDataRoaming(), std::logic_error);
  EXPECT_THROW(ApplicationEnvironment::appDataLocalLow(), std::logic_error);
}

// Stops once it has received the given number of stop requests.
class FakeService : public ServiceController {
public:
  explicit FakeService(int requestsNeeded) : requestsNeeded_(requestsNeeded) {}
  bool startAsync() override { return true; }
  void stopAsync() override { ++stopRequests; }
  bool isRunning() override { return stopRequests < requestsNeeded_; }
  bool install(const std::string&) override { return true; }
  bool isInstalled() const override { return true; }
  bool deleteService() override { return true; }
  std::string serviceName() const override { return "TavrelCommunication"; }

  std::atomic<int> stopRequests{0};

private:
  int requestsNeeded_;
};

TEST_F(EnvironmentSettingsTest, SynchroniseStopWaitsAndRepeatsTheRequest) {
  FakeService stopped(0);
  EXPECT_TRUE(synchroniseStop(stopped, 1));
  EXPECT_EQ(stopped.stopRequests, 0);
  EXPECT_THAT(Logger::GetRecentLogs(), HasSubstr("]: Service TavrelCommunication stopped synchronously.\n"));

  FakeService slow(2);
  const auto slowStart = std::chrono::steady_clock::now();
  EXPECT_TRUE(synchroniseStop(slow, 30));
  EXPECT_EQ(slow.stopRequests, 2);
  EXPECT_GE(std::chrono::steady_clock::now() - slowStart, std::chrono::seconds(3)) << "100 polls of 30 ms apart";

  FakeService stuck(1000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(synchroniseStop(stuck, 1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_THAT(Logger::GetRecentLogs(), HasSubstr("]: Failed waiting for service TavrelCommunication to stop!\n"));
}

}  // namespace
