// The real program, spawned in a temporary root of its own per test.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "communication_service/service/tests/run_folder.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::communication_service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ServiceProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* folder : {"shared", "data", "home", "work", "sessions"})
      fs::create_directories(root.path() / folder);
    remember("TAVREL_SHARED_DIR", root.path() / "shared");
    remember("XDG_DATA_HOME", root.path() / "data");
    remember("HOME", root.path() / "home");
    remember("TAVREL_LOGIND_SESSIONS_DIR", root.path() / "sessions");
  }

  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  void remember(const std::string& name, const fs::path& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path tavrelFolder() const { return root.path() / "shared/ZARN.com/Tavrel"; }
  fs::path controlFile() const { return tavrelFolder() / "TavrelCommunication.txt"; }

  void createControlFile() {
    fs::create_directories(tavrelFolder());
    std::ofstream(controlFile()) << "";
  }

  void start(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), TAVREL_COMMUNICATION_PROGRAM);
    const std::string work = (root.path() / "work").string();
    child_ = ::fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      std::vector<char*> argv;
      for (auto& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      if (::chdir(work.c_str()) == 0) ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }

  // The exit status, or -1 when the program did not end in time (it is then killed).
  int waitForExit(std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  bool waitForLogLine(const std::string& text, std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (logs().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::string logs() const {
    std::string text;
    for (const char* name : {"CommunicationServiceInitialization.log", "CommunicationService.log"}) {
      std::ifstream file(tavrelFolder() / "Logs" / name);
      std::stringstream content;
      content << file.rdbuf();
      text += content.str();
    }
    return text;
  }

  void writeConfiguration(const std::string& content) {
    std::ofstream(root.path() / "work/TavrelCommunicationService.json") << content;
  }

  test_support::TemporaryFolder root;
  pid_t child_ = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ServiceProcessTest, VerifyAnswersZeroWhateverTheConfigurationGave) {
  writeConfiguration("{not json");
  start({"first", "--verify"});
  EXPECT_EQ(0, waitForExit());
  EXPECT_NE(std::string::npos, logs().find("[main] Communication service verified successfully."));
}

TEST_F(ServiceProcessTest, StartUpFailuresEndWithStatus222) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"broken configuration", [this] { writeConfiguration(R"({"content": {"synchronization_delay": "100"}})"); },
       "Failed to initialize configuration"},
      {"no desktop user", [] {}, "Stop serving due to lack of user authorization info"},
      {"empty refresh token", [] { ASSERT_TRUE(testing::PrepareDesktopUser("1001", "player", "")); },
       "Stop serving due to lack of user authorization info"},
      {"user id 0", [] { ASSERT_TRUE(testing::PrepareDesktopUser("player", "player", "token")); },
       "The signed-in user's id is not a user id"},
      {"configured sign-in refused",
       [this] {
         writeConfiguration(R"({"content": {"client_authorization": false, "auth_web_api": {"host": "127.0.0.1",
             "ssl": false, "port": 9}, "authorization": {"client_id": "1", "client_secret": "s", "login": "l",
             "password": "p"}}})");
       },
       "Failed to create client context"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    fs::remove_all(root.path() / "shared/ZARN.com");
    fs::remove_all(root.path() / "work/TavrelCommunicationService.json");
    testCase.prepare();
    start();
    EXPECT_EQ(222, waitForExit());
    EXPECT_NE(std::string::npos, logs().find(testCase.line)) << logs();
  }
}

TEST_F(ServiceProcessTest, AnErrorThatNothingCatchesEndsTheStartWithStatus222) {
  // A location that is not UTF-8 text cannot become a path of the service.
  ::setenv("TAVREL_SHARED_DIR", (root.path() / "shared/\xff").c_str(), 1);
  start();
  EXPECT_EQ(222, waitForExit());
}

// The service's remote configuration comes from the local backend: its first request shows
// that the main loop runs.
class RunningServiceTest : public ServiceProcessTest {
protected:
  void startService() {
    remember("TAVREL_CLIENT_ID", "1234");
    backend.route("GET", "/components/ZARNTavrelCommunicationService/clients/1234",
                  {.status = 200, .body = R"({"version": "7", "content": {"broker_enabled": false}})"});
    writeConfiguration(R"({"content": {"remote_configuration": {"host": "127.0.0.1", "ssl": false, "port": )" +
                       std::to_string(backend.port()) + "}}}");
    ASSERT_TRUE(testing::PrepareDesktopUser("1001", "player", "placeholder-token"));
    createControlFile();
    start();
    ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(30))) << logs();
  }

  test_support::TestBackend backend;
};

TEST_F(RunningServiceTest, RemovingTheControlFileStopsTheService) {
  startService();
  fs::remove(controlFile());
  EXPECT_EQ(0, waitForExit());
  // Debug lines only at log level 7 and above.
  EXPECT_EQ(std::string::npos, logs().find("Authorization present"));
  EXPECT_NE(std::string::npos, logs().find("Service stopping; file '" + controlFile().string() + "' doesn't exist"));
}

TEST_F(RunningServiceTest, TerminationSignalRemovesTheControlFileAndEndsWithZero) {
  test_support::writeTextFile(tavrelFolder() / "environment.json", R"({"loggingLevel": 8})");
  startService();
  // The received document is cached for the next start.
  const fs::path cache = root.path() /
                         "data/ZARN.com/Tavrel/Applications/1234/RemoteConfigCache/"
                         "remote_config_cache_production_worldwide.json";
  for (int turn = 0; turn < 1500 && !fs::exists(cache); ++turn) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(fs::exists(cache));
  ::kill(child_, SIGTERM);
  EXPECT_EQ(0, waitForExit());
  EXPECT_FALSE(fs::exists(controlFile()));
  EXPECT_NE(std::string::npos, logs().find("[CommunicationServiceImpl] Found refresh token place."));
  EXPECT_EQ(std::string::npos, logs().find("placeholder-token"));
  EXPECT_NE(std::string::npos, backend.requests().at(0).query.find("context_region=worldwide"));
  EXPECT_NE(std::string::npos, logs().find("[main] Authorization present, determining whether to run as SYSTEM"));
}

TEST_F(RunningServiceTest, TheCrashSelfTestEndsTheServiceAbnormallyOnlyWithTheReporterOn) {
  ASSERT_TRUE(testing::PrepareDesktopUser("1001", "player", "placeholder-token"));
  writeConfiguration(R"({"content": {"crash_reporter_test_kill_itself": true}})");
  createControlFile();
  start();
  ASSERT_TRUE(waitForLogLine("CommunicationService starting in user process mode"));
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(0, ::waitpid(child_, nullptr, WNOHANG));
  ::kill(child_, SIGTERM);
  ASSERT_EQ(0, waitForExit());

  writeConfiguration(R"({"content": {"crash_reporter_enabled": true, "crash_reporter_test_kill_itself": true}})");
  createControlFile();
  start();
  EXPECT_EQ(1000 + SIGABRT, waitForExit());
}

TEST_F(RunningServiceTest, TwoGraphicalSessionsStopTheServiceAndItsControlFile) {
  const std::string otherUser = ::geteuid() == 65534 ? "0" : "65534";
  test_support::writeTextFile(root.path() / "sessions/1", "UID=" + otherUser + "\nTYPE=x11\n");
  test_support::writeTextFile(root.path() / "sessions/2", "UID=" + otherUser + "\nTYPE=wayland\n");
  writeConfiguration(R"({"content": {}})");
  ASSERT_TRUE(testing::PrepareDesktopUser("1001", "player", "placeholder-token"));
  createControlFile();
  start();
  // The console belongs to another user: the service has nobody to act for.
  EXPECT_EQ(222, waitForExit());

  fs::remove_all(root.path() / "sessions/1");
  test_support::writeTextFile(root.path() / "sessions/1",
                              "UID=" + std::to_string(::geteuid()) + "\nTYPE=x11\nACTIVE=1\n");
  ASSERT_TRUE(testing::PrepareDesktopUser("1001", "player", "placeholder-token"));
  start();
  EXPECT_EQ(0, waitForExit());
  EXPECT_NE(std::string::npos, logs().find("Communication service stopping: multiple sessions found"));
  EXPECT_FALSE(fs::exists(controlFile()));
}

}  // namespace
}  // namespace tavrel::communication_service
