// The client's link to the real communication service: the program is started the way the
// client starts it (a launch agent and its control file, or at the last attempt a plain
// process), on a free port, with its folders below the test's temporary root.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "authentication/online_state_monitor.h"
#include "platform/process_info/process_info.h"
#include "protocols/frame.h"
#include "protocols/webbroker_service.pb.h"
#include "service_library/launch_agent_controller.h"
#include "service_message_interchange/comm_service_connection.h"
#include "service_message_interchange/comm_service_interface.h"
#include "service_message_interchange/comm_service_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::service_message_interchange {
namespace {

namespace fs = std::filesystem;
namespace wb = protocols::webbroker_service;
using namespace std::chrono_literals;

class SignedInUser : public authentication::UserOnlineState {
public:
  bool isUserLoggedIn() const override { return true; }
  bool isUserLoggedInAndOnline() const override { return true; }
  bool isOffline() const override { return false; }
};

// Waits for `condition`, giving the owner's periodic step a turn each time; a loaded machine
// may take long to start a program.
bool eventually(
    const std::function<bool()>& condition, const std::function<void()>& step = [] {},
    std::chrono::seconds limit = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    step();
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The processes that run exactly this file.
std::vector<pid_t> processesOf(const fs::path& program) {
  std::vector<pid_t> pids;
  for (const auto& process : platform::process_info::runningProcesses()) {
    if (process.executablePath == program.string()) pids.push_back(process.pid);
  }
  return pids;
}

// A copy of the program under a name of this test process's own, so that the launch agent's check by
// name sees no other test's service.
fs::path programCopy(const fs::path& target) {
  fs::create_directories(target.parent_path());
  std::error_code error;
  fs::create_hard_link(TAVREL_COMMUNICATION_PROGRAM, target, error);
  if (error) fs::copy_file(TAVREL_COMMUNICATION_PROGRAM, target);
  return target;
}

class RealService : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::startTestLogger(); }

  void SetUp() override {
    const fs::path root = test_support::temporaryRoot();
    fs::create_directories(root / "sessions");
    fs::create_directories(work());
    ::setenv("TAVREL_LOGIND_SESSIONS_DIR", (root / "sessions").c_str(), 1);
    ::setenv("TAVREL_CLIENT_ID", "1234", 1);
    test_support::writeTextFile(root / "route", "Iface\tDestination\tGateway\tFlags\neth0\t00000000\t01\t0003\n");
    ::setenv("TAVREL_ROUTE_TABLE", (root / "route").c_str(), 1);

    backend.route("GET", "/components/ZARNTavrelCommunicationService/clients/1234",
                  {.status = 200, .body = R"({"version": "7", "content": {}})"});
    backend.route("*", "/token",
                  {.status = 200,
                   .body = R"({"session_id":"5","access_token":"access-1","refresh_token":"r","expires_in":3600,)"
                           R"("user_id":"1001"})"});
    backend.webSocketRoute("/clients/1234/users/1001/push");
    sessionPort = test_support::freeTcpPort();
    const std::string backendEndpoint =
        R"({"host": "127.0.0.1", "ssl": false, "port": )" + std::to_string(backend.port()) + "}";
    test_support::writeTextFile(work() / "TavrelCommunicationService.json",
                                R"({"content": {"broker_enabled": true, "auth_web_api": )" + backendEndpoint +
                                    R"(, "broker": )" + backendEndpoint + R"(, "remote_configuration": )" +
                                    backendEndpoint +
                                    R"(, "communication_service": {"host": "127.0.0.1", "ssl": false, "port": )" +
                                    std::to_string(sessionPort) + "}}}");
    prepareDesktopUser();
    // The service reads its own configuration from its working folder, which it inherits.
    previousFolder = fs::current_path();
    fs::current_path(work());

    program = programCopy(root / "bin" / ("TavrelCommunication-" + std::to_string(::getpid())));
    writeAgent(program);
  }

  void TearDown() override {
    if (link) link->stop(false);
    link.reset();
    if (connection) connection->stop(false);
    connection.reset();
    for (const fs::path& file : {program, tavrelFolder() / "redists/TavrelCommunication"}) {
      for (const pid_t pid : processesOf(file)) ::kill(pid, SIGKILL);
    }
    fs::current_path(previousFolder);
  }

  static fs::path work() { return test_support::temporaryRoot() / "work"; }
  static fs::path tavrelFolder() { return fs::path(std::getenv("TAVREL_SHARED_DIR")) / "ZARN.com/Tavrel"; }
  static fs::path agent() { return test_support::temporaryRoot() / "agent.plist"; }
  static fs::path controlFile() { return tavrelFolder() / "TavrelCommunication.txt"; }

  static void writeAgent(const fs::path& executable) {
    test_support::writeTextFile(agent(), "Label=com.zarn.tavrel.commservice\nProgram=" + executable.string() + "\n");
  }

  // The desktop user that the service acts for, as the desktop client leaves it.
  static void prepareDesktopUser() {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const char* program = TAVREL_COMMUNICATION_RUN_FOLDER_PROGRAM;
      ::execl(program, program, "1001", "player", "placeholder-token", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::unique_ptr<CommServiceLauncher> launcher() {
    return std::make_unique<CommServiceLauncher>(
        std::make_unique<service_library::LaunchAgentController>(agent().string(), controlFile().string()));
  }

  void createInterface() {
    link = std::make_unique<CommServiceInterface>(launcher(), online, sessionPort);
    QObject::connect(link.get(), &AbstractCommServiceInterface::connected, [this] { ++connectedSignals; });
    QObject::connect(link.get(), &AbstractCommServiceInterface::requestSucceeded,
                     [this](SequenceNumberType, const std::string& name) { succeeded.push_back(name); });
    QObject::connect(link.get(), &AbstractCommServiceInterface::requestFailed,
                     [this](SequenceNumberType, const std::string& name) { failed.push_back(name); });
    QObject::connect(link.get(), &AbstractCommServiceInterface::pusherMessageReceived,
                     [this](const std::string& topic, const std::string& content, auto) {
                       pushed.push_back(topic + ":" + content);
                     });
  }

  bool served(const std::function<bool()>& condition, std::chrono::seconds limit = 60s) {
    return eventually(
        condition, [this] { link->serviceCalls(); }, limit);
  }

  bool succeededOnce(const std::string& name) { return std::count(succeeded.begin(), succeeded.end(), name) == 1; }

  test_support::TestBackend backend;
  std::uint16_t sessionPort = 0;
  fs::path previousFolder;
  fs::path program;
  SignedInUser online;
  std::unique_ptr<CommServiceInterface> link;
  std::unique_ptr<internals::CommServiceConnection> connection;
  int connectedSignals = 0;
  std::vector<std::string> succeeded;
  std::vector<std::string> failed;
  std::vector<std::string> pushed;
};

TEST_F(RealService, StartsWithTheMergedConfigurationAndStartsAGameSession) {
  const fs::path configuration = tavrelFolder() / "communication_config.json";
  test_support::writeTextFile(configuration, R"({"keep": 1, "environmentType": "production"})");
  createInterface();
  link->start(configuration.string(), "Global", "test");
  ASSERT_TRUE(served([&] { return connectedSignals == 1 && !succeeded.empty(); }));
  EXPECT_EQ(processesOf(program).size(), 1u);
  EXPECT_TRUE(fs::exists(controlFile()));
  const std::string written = test_support::readTextFile(configuration);
  EXPECT_NE(written.find("keep"), std::string::npos);
  // The service took its environment from the file: in any other it refuses the request (409).
  EXPECT_TRUE(succeededOnce("ConfigureEnvironmentRequest")) << written;

  link->startGameSession(static_cast<std::uint32_t>(::getpid()), fundamentals::OverlaySupport::NotAvailable);
  EXPECT_TRUE(served([&] { return succeededOnce("StartGameSessionRequest"); }));
  EXPECT_TRUE(failed.empty());
}

TEST_F(RealService, ABrokerTopicMessageIsEmittedByTheOwnersPeriodicStep) {
  createInterface();
  link->start((tavrelFolder() / "communication_config.json").string(), "Global", "production");
  ASSERT_TRUE(served([&] { return connectedSignals == 1; }));
  link->subscribeToPusherNotificationType("friends");
  const auto broker = backend.acceptWebSocket(60s);
  ASSERT_TRUE(broker);
  std::string received;
  std::optional<protocols::Frame> request;
  while (!request) {
    const auto frame = broker->receive(30s);
    ASSERT_TRUE(frame);
    received += frame->payload;
    request = protocols::tryReadFrame(received, 1 << 20);
  }
  ASSERT_EQ(request->header.type(), static_cast<std::uint32_t>(wb::SUBSCRIBE_TOPIC_REQUEST));
  Header answer;
  answer.set_sort(wb::MESSAGE_SORT);
  answer.set_type(wb::SUBSCRIBE_TOPIC_RESPONSE);
  answer.set_rseq(request->header.oseq());
  broker->send(protocols::writeFrame(answer, std::string()));
  ASSERT_TRUE(served([&] { return succeededOnce("SubscribeTopicRequest"); }));

  wb::MessageFromTopic message;
  message.set_topic("friends");
  message.set_content("hello");
  Header push;
  push.set_sort(wb::MESSAGE_SORT);
  push.set_type(wb::MESSAGE_FROM_TOPIC);
  broker->send(protocols::writeFrame(push, message.SerializeAsString()));
  EXPECT_TRUE(served([&] { return pushed == std::vector<std::string>{"friends:hello"}; }));
}

TEST_F(RealService, AKilledServiceIsStartedAgainAndOnlyAStopWithKillEndsIt) {
  createInterface();
  link->start((tavrelFolder() / "communication_config.json").string(), "Global", "production");
  ASSERT_TRUE(served([&] { return connectedSignals == 1; }));
  const auto first = processesOf(program);
  ASSERT_EQ(first.size(), 1u);
  ::kill(first[0], SIGKILL);
  ASSERT_TRUE(served([&] { return connectedSignals == 2; }));
  const auto second = processesOf(program);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);

  link->stop(false);
  EXPECT_FALSE(link->isConnected());
  EXPECT_EQ(processesOf(program), second);
  link->stop(true);
  EXPECT_TRUE(eventually([&] { return processesOf(program).empty(); }));
  EXPECT_FALSE(fs::exists(controlFile()));
}

TEST_F(RealService, TheLastReconnectAttemptStartsTheProgramAsAPlainProcess) {
  // The agent names a program that is not there: every start as a service comes to nothing.
  writeAgent(test_support::temporaryRoot() / "bin/missing");
  const fs::path plain = programCopy(tavrelFolder() / "redists/TavrelCommunication");
  // The plain process starts in its own folder and reads its configuration there.
  fs::copy_file(work() / "TavrelCommunicationService.json", plain.parent_path() / "TavrelCommunicationService.json");
  connection = std::make_unique<internals::CommServiceConnection>(launcher(), online, sessionPort, 400ms, 10);
  std::atomic<int> connected{0};
  std::atomic<int> failures{0};
  QObject::connect(connection.get(), &internals::CommServiceConnection::connected, [&] { ++connected; });
  QObject::connect(connection.get(), &internals::CommServiceConnection::connectingFailed,
                   [&](const error_handling::TracedError&) { ++failures; });
  connection->start();
  ASSERT_TRUE(eventually([&] { return connected + failures > 0; }));
  const std::string logs = test_support::recentLogs();
  const auto lastButOne = logs.find("Reconnect attempt failed (attempts left: 2)!");
  const auto asProcess = logs.find("Starting Communication Service as process.");
  ASSERT_NE(lastButOne, std::string::npos) << logs;
  EXPECT_GT(asProcess, lastButOne) << logs;
  EXPECT_EQ(logs.find("Starting Communication Service as process.", asProcess + 1), std::string::npos);
  EXPECT_TRUE(eventually([&] { return processesOf(plain).size() == 1; }));
  if (failures > 0) {
    // A loaded machine may start the program later than the last attempt waited; it runs now.
    connection->start();
    EXPECT_TRUE(eventually([&] { return connected > 0; }));
  }
  EXPECT_TRUE(connection->isConnected());
}

}  // namespace
}  // namespace tavrel::service_message_interchange
