// The real program, spawned in a temporary root of its own per test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <unistd.h>
#include <map>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "communication_service/service/tests/gameplay_file.h"
#include "communication_service/service/tests/run_folder.h"
#include "protocols/communication_service.pb.h"
#include "protocols/frame.h"
#include "protocols/header.pb.h"
#include "protocols/overlay_for_client.pb.h"
#include "protocols/overlay_for_peer.pb.h"
#include "protocols/overlay_for_service.pb.h"
#include "protocols/webbroker_service.pb.h"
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

  // A configuration member that moves the session server to a free port, followed by a comma.
  static std::string freeSessionEndpoint() {
    return R"("communication_service": {"host": "127.0.0.1", "ssl": false, "port": )" +
           std::to_string(test_support::freeTcpPort()) + "}, ";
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
  // `settings`: more members of the configuration's "content", each followed by a comma.
  void startService(const std::string& settings = "") {
    remember("TAVREL_CLIENT_ID", "1234");
    backend.route("GET", "/components/ZARNTavrelCommunicationService/clients/1234",
                  {.status = 200, .body = R"({"version": "7", "content": {"broker_enabled": false}})"});
    sessionPort = test_support::freeTcpPort();
    const std::string backendPort = std::to_string(backend.port());
    writeConfiguration(
        R"({"content": {)" + settings + R"("communication_service": {"host": "127.0.0.1", "ssl": false, "port": )" +
        std::to_string(sessionPort) + R"(}, "remote_configuration": {"host": "127.0.0.1", "ssl": false, "port": )" +
        backendPort + "}}}");
    ASSERT_TRUE(testing::PrepareDesktopUser("1001", "player", "placeholder-token"));
    createControlFile();
    start();
    ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(30))) << logs();
  }

  test_support::TestBackend backend;
  std::uint16_t sessionPort = 0;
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
  writeConfiguration(R"({"content": {)" + freeSessionEndpoint() + R"("crash_reporter_test_kill_itself": true}})");
  createControlFile();
  start();
  ASSERT_TRUE(waitForLogLine("CommunicationService starting in user process mode"));
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(0, ::waitpid(child_, nullptr, WNOHANG)) << logs();
  ::kill(child_, SIGTERM);
  ASSERT_EQ(0, waitForExit());

  writeConfiguration(R"({"content": {)" + freeSessionEndpoint() +
                     R"("crash_reporter_enabled": true, "crash_reporter_test_kill_itself": true}})");
  createControlFile();
  start();
  EXPECT_EQ(1000 + SIGABRT, waitForExit());
}

TEST_F(RunningServiceTest, TwoGraphicalSessionsStopTheServiceAndItsControlFile) {
  const std::string otherUser = ::geteuid() == 65534 ? "0" : "65534";
  test_support::writeTextFile(root.path() / "sessions/1", "UID=" + otherUser + "\nTYPE=x11\n");
  test_support::writeTextFile(root.path() / "sessions/2", "UID=" + otherUser + "\nTYPE=wayland\n");
  std::string endpoint = freeSessionEndpoint();
  endpoint.resize(endpoint.size() - 2);  // no member follows
  writeConfiguration(R"({"content": {)" + endpoint + "}}");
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

// A local program speaking the framed protocol: a 2-byte big-endian header length, the header,
// then the content.
class FramedClient {
public:
  struct Frame {
    zarn::protocols::pb::Header header;
    std::string content;
  };

  explicit FramedClient(std::uint16_t port) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    writeEnd_ = socket_;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // The overlay's side of a pipe pair, attached in connecting mode: the lock taken, ".push" read
  // and ".pull" written.
  explicit FramedClient(const fs::path& pipeBase) {
    lock_ = ::open((pipeBase.string() + ".lock").c_str(), O_WRONLY | O_CREAT, 0600);
    if (lock_ < 0 || ::lockf(lock_, F_TLOCK, 0) != 0) return;
    socket_ = ::open((pipeBase.string() + ".push").c_str(), O_RDONLY | O_NONBLOCK);
    writeEnd_ = ::open((pipeBase.string() + ".pull").c_str(), O_WRONLY | O_NONBLOCK);
    connected_ = socket_ >= 0 && writeEnd_ >= 0;
    pipe_ = true;
  }
  ~FramedClient() {
    if (writeEnd_ != socket_ && writeEnd_ >= 0) ::close(writeEnd_);
    if (socket_ >= 0) ::close(socket_);
    if (lock_ >= 0) ::close(lock_);
  }

  bool connected() const { return connected_; }

  void send(std::uint32_t sort, std::uint32_t type, std::uint32_t sequence, const std::string& content) {
    zarn::protocols::pb::Header header;
    header.set_sort(sort);
    header.set_type(type);
    header.set_size(static_cast<std::uint32_t>(content.size()));
    if (sequence != 0) header.set_oseq(sequence);
    const std::string headerBytes = header.SerializeAsString();
    std::string frame{static_cast<char>(headerBytes.size() >> 8), static_cast<char>(headerBytes.size() & 0xff)};
    frame += headerBytes + content;
    ASSERT_EQ(static_cast<ssize_t>(frame.size()), ::write(writeEnd_, frame.data(), frame.size()));
  }

  // The next frame, or none when nothing complete arrived within `limit` or the peer closed.
  std::optional<Frame> receive(std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      if (auto frame = takeFrame()) return frame;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd ready{socket_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t count = ::read(socket_, chunk, sizeof chunk);
      if (count == 0 && pipe_) {
        // No writer attached yet.
        std::this_thread::sleep_for(10ms);
        continue;
      }
      if (count <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(count));
    }
  }

  // The next frame of `sort` and `type`; frames skipped here or by a request stay for later calls.
  std::optional<Frame> receive(std::uint32_t sort, std::uint32_t type) {
    for (auto it = skipped_.begin(); it != skipped_.end(); ++it) {
      if (it->header.sort() == sort && it->header.type() == type) {
        Frame frame = std::move(*it);
        skipped_.erase(it);
        return frame;
      }
    }
    while (auto frame = receive()) {
      if (frame->header.sort() == sort && frame->header.type() == type) return frame;
      skipped_.push_back(std::move(*frame));
    }
    return std::nullopt;
  }

  // The answer to `sequence`, skipping ad-hoc messages.
  std::optional<Frame> request(std::uint32_t sort, std::uint32_t type, std::uint32_t sequence,
                               const std::string& content = {}) {
    send(sort, type, sequence, content);
    while (auto frame = receive()) {
      if (frame->header.rseq() == sequence) return frame;
      skipped_.push_back(std::move(*frame));
    }
    return std::nullopt;
  }

private:
  std::optional<Frame> takeFrame() {
    if (buffer_.size() < 2) return std::nullopt;
    const std::size_t headerSize =
        (static_cast<unsigned char>(buffer_[0]) << 8) | static_cast<unsigned char>(buffer_[1]);
    if (buffer_.size() < 2 + headerSize) return std::nullopt;
    Frame frame;
    if (!frame.header.ParseFromString(buffer_.substr(2, headerSize))) return std::nullopt;
    const std::size_t contentSize = frame.header.size();
    if (buffer_.size() < 2 + headerSize + contentSize) return std::nullopt;
    frame.content = buffer_.substr(2 + headerSize, contentSize);
    buffer_.erase(0, 2 + headerSize + contentSize);
    return frame;
  }

  int socket_ = -1;
  int writeEnd_ = -1;
  int lock_ = -1;
  bool pipe_ = false;
  bool connected_ = false;
  std::string buffer_;
  std::vector<Frame> skipped_;
};

namespace cs = protocols::communication_service;
constexpr std::uint32_t kServiceSort = cs::MESSAGE_SORT;

class SessionServerTest : public RunningServiceTest {
protected:
  // The token service signs every client in as the desktop user 1001.
  void routeSignIns() {
    backend.route("*", "/token",
                  {.status = 200,
                   .body = R"({"session_id":"5","access_token":"a","refresh_token":"r","expires_in":3600,)"
                           R"("user_id":"1001"})"});
  }
  // The settings value that points a service at the test backend.
  std::string backendEndpoint() const {
    return R"({"host": "127.0.0.1", "ssl": false, "port": )" + std::to_string(backend.port()) + "}";
  }
  std::unique_ptr<FramedClient> connect() {
    auto client = std::make_unique<FramedClient>(sessionPort);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!client->connected() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      client = std::make_unique<FramedClient>(sessionPort);
    }
    return client;
  }

  static std::string authRequest(std::optional<cs::PlatformType> platform, std::uint32_t pid = 0) {
    cs::AuthInfoRequest request;
    request.set_client_id("game-1");
    request.set_client_secret("game-secret");
    if (platform) request.set_platform_type(*platform);
    if (pid != 0) request.set_game_pid(pid);
    return request.SerializeAsString();
  }
};

TEST_F(SessionServerTest, AnswersLibraryLocationEnvironmentAndUnhandledRequests) {
  startService(R"("fixed_tavrel_peer_location": "/opt/peer", )");
  auto client = connect();
  ASSERT_TRUE(client->connected()) << logs();

  const auto library = client->request(kServiceSort, cs::LIBRARY_INFO_REQUEST, 1);
  ASSERT_TRUE(library) << logs();
  EXPECT_EQ(cs::LIBRARY_INFO_RESPONSE, library->header.type());
  EXPECT_EQ(200, library->header.code());
  cs::LibraryInfoResponse location;
  ASSERT_TRUE(location.ParseFromString(library->content));
  EXPECT_EQ("/opt/peer", location.library_location());
  EXPECT_EQ(cs::UPDATE_COMPLETE, location.update_status());

  const auto unhandled = client->request(kServiceSort, cs::GET_GLOBAL_STATS_REQUEST, 2);
  ASSERT_TRUE(unhandled);
  EXPECT_EQ(501, unhandled->header.code());
  EXPECT_EQ(cs::GET_GLOBAL_STATS_REQUEST, unhandled->header.type());

  struct Case {
    std::optional<cs::PlatformType> platform;
    int code;
  };
  std::uint32_t sequence = 10;
  for (const Case& c : {Case{cs::PLATFORM_TYPE_STEAM, 501}, Case{std::nullopt, 400}}) {
    const auto answer = client->request(kServiceSort, cs::AUTH_INFO_REQUEST, ++sequence, authRequest(c.platform));
    ASSERT_TRUE(answer);
    EXPECT_EQ(c.code, answer->header.code());
    EXPECT_EQ(cs::AUTH_INFO_RESPONSE, answer->header.type());
  }
  EXPECT_EQ(400, client->request(kServiceSort, cs::AUTH_INFO_REQUEST, ++sequence, "\xff")->header.code());

  const auto environment = [&](cs::EnvironmentType type, cs::Region region) {
    cs::ConfigureEnvironmentRequest request;
    request.set_environment_type(type);
    request.set_region(region);
    return client->request(kServiceSort, cs::CONFIGURE_ENVIRONMENT_REQUEST, ++sequence, request.SerializeAsString())
        ->header.code();
  };
  EXPECT_EQ(200, environment(cs::ENVIRONMENT_PRODUCTION, cs::REGION_WORLD_WIDE));
  EXPECT_EQ(409, environment(cs::ENVIRONMENT_TEST, cs::REGION_WORLD_WIDE));
  EXPECT_EQ(200, environment(cs::ENVIRONMENT_PRODUCTION, cs::REGION_CHINA));
  EXPECT_TRUE(waitForLogLine("Received request to change region from 0 to 1")) << logs();
}

TEST_F(SessionServerTest, HandsTheSignInOverToAGameAndAnswersEveryIdenticalRequest) {
  backend.route("*", "/token",
                {.status = 200,
                 .body = R"({"session_id":"5","access_token":"a","refresh_token":"game-token","expires_in":3600,)"
                         R"("user_id":"1001"})"});
  startService(R"("auth_web_api": {"host": "127.0.0.1", "ssl": false, "port": )" + std::to_string(backend.port()) +
               "}, ");
  auto client = connect();
  ASSERT_TRUE(client->connected()) << logs();
  const std::string request = authRequest(cs::PLATFORM_TYPE_TAVREL, 4242);
  client->send(kServiceSort, cs::AUTH_INFO_REQUEST, 1, request);
  client->send(kServiceSort, cs::AUTH_INFO_REQUEST, 2, request);
  std::set<std::uint32_t> answered;
  while (answered.size() < 2) {
    const auto answer = client->receive();
    ASSERT_TRUE(answer) << logs();
    if (answer->header.type() != cs::AUTH_INFO_RESPONSE) continue;
    answered.insert(answer->header.rseq());
    EXPECT_EQ(200, answer->header.code());
    cs::AuthInfoResponse response;
    ASSERT_TRUE(response.ParseFromString(answer->content));
    EXPECT_EQ("game-token", response.refresh_token());
    EXPECT_EQ((std::uint64_t{2} << 56) | 1001, response.user_id());
    EXPECT_EQ("player", response.user_name());
    EXPECT_EQ(cs::ENVIRONMENT_PRODUCTION, response.environment_type());
    EXPECT_EQ(cs::REGION_WORLD_WIDE, response.region());
  }
  EXPECT_EQ((std::set<std::uint32_t>{1, 2}), answered);

  cs::AuthInfoRequest other;
  other.ParseFromString(request);
  other.set_client_id("game-2");
  EXPECT_EQ(409, client->request(kServiceSort, cs::AUTH_INFO_REQUEST, 3, other.SerializeAsString())->header.code());
}

TEST_F(SessionServerTest, StopsThirtySecondsAfterTheLastConnectionCloses) {
  startService();
  {
    auto client = connect();
    ASSERT_TRUE(client->connected()) << logs();
    ASSERT_TRUE(client->request(kServiceSort, cs::LIBRARY_INFO_REQUEST, 1));
  }
  const auto closed = std::chrono::steady_clock::now();
  EXPECT_EQ(0, waitForExit(90s)) << logs();
  EXPECT_GE(std::chrono::steady_clock::now() - closed, 29s);
  EXPECT_NE(std::string::npos, logs().find("No life marks after specified threshold period"));
}

namespace ofs = protocols::overlay_for_service;
namespace ofp = protocols::overlay_for_peer;
namespace ofc = protocols::overlay_for_client;

class GameSessionTest : public SessionServerTest {
protected:
  void SetUp() override {
    SessionServerTest::SetUp();
    fs::create_directories(runtime());
    fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
    remember("XDG_RUNTIME_DIR", runtime());
  }

  // `signedIn`: the token endpoint answers, so the service's own sign-in succeeds.
  void startGameService(bool signedIn = true) {
    if (signedIn) {
      backend.route("*", "/token",
                    {.status = 200,
                     .body = R"({"session_id":"5","access_token":"access-1","refresh_token":"game-token",)"
                             R"("expires_in":3600,"user_id":"1001"})"});
    }
    startService(R"("auth_web_api": {"host": "127.0.0.1", "ssl": false, "port": )" + std::to_string(backend.port()) +
                 "}, ");
  }

  fs::path runtime() const { return root.path() / "run"; }
  fs::path pipeBase(std::uint32_t pid) const {
    return runtime() / ("Tavrel-" + std::to_string(pid) + "-CommunicationService-Overlay");
  }

  int startGameSession(FramedClient& client, std::uint32_t pid, std::uint32_t sequence) {
    cs::StartGameSessionRequest request;
    request.set_game_pid(pid);
    request.set_overlay_support(cs::StartGameSessionRequest::OVERLAY_SUPPORT_ENABLED);
    const auto answer =
        client.request(kServiceSort, cs::START_GAME_SESSION_REQUEST, sequence, request.SerializeAsString());
    return answer ? answer->header.code() : -1;
  }
};

TEST_F(GameSessionTest, ForwardsBetweenTheGameItsOverlayAndTheDesktopClient) {
  startGameService();
  auto desktop = connect();
  ASSERT_TRUE(desktop->connected()) << logs();
  ASSERT_EQ(200, startGameSession(*desktop, 4242, 1)) << logs();
  for (const char* suffix : {".pull", ".push"}) {
    const auto status = fs::status(pipeBase(4242).string() + suffix);
    EXPECT_EQ(fs::file_type::fifo, status.type()) << suffix;
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, status.permissions()) << suffix;
  }
  FramedClient overlay(pipeBase(4242));
  ASSERT_TRUE(overlay.connected());
  constexpr std::uint32_t overlaySort = ofs::MESSAGE_SORT;

  // Each distinct token once; asked again, the overlay is told to retry.
  const auto token = overlay.request(overlaySort, ofs::ACCESS_TOKEN_REQUEST, 1);
  ASSERT_TRUE(token) << logs();
  EXPECT_EQ(200, token->header.code());
  ofs::AccessTokenResponse tokenResponse;
  ASSERT_TRUE(tokenResponse.ParseFromString(token->content));
  EXPECT_EQ("access-1", tokenResponse.access_token());
  const auto again = overlay.request(overlaySort, ofs::ACCESS_TOKEN_REQUEST, 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(503, again->header.code());
  EXPECT_EQ(1u, again->header.retry_after());

  // The game's peer signs in with its process id and becomes the game's peer session.
  auto game = connect();
  ASSERT_TRUE(game->connected());
  const auto signIn =
      game->request(kServiceSort, cs::AUTH_INFO_REQUEST, 1, authRequest(cs::PLATFORM_TYPE_TAVREL, 4242));
  ASSERT_TRUE(signIn) << logs();
  ASSERT_EQ(200, signIn->header.code());

  ofs::OverlayInitializationNotification initialised;
  initialised.set_initialized_successfully(true);
  overlay.send(overlaySort, ofs::OVERLAY_INITIALIZATION_NOTIFICATION, 0, initialised.SerializeAsString());
  const auto state = game->receive(kServiceSort, cs::OVERLAY_STATE_CHANGE_NOTIFICATION);
  ASSERT_TRUE(state) << logs();
  cs::OverlayStateChangeNotification stateContent;
  ASSERT_TRUE(stateContent.ParseFromString(state->content));
  EXPECT_EQ(cs::OverlayStateChangeNotification::OVERLAY_STATE_INITIALIZED, stateContent.overlay_state());

  // Sort 6 both ways, unread (a malformed content passes too).
  game->send(ofp::MESSAGE_SORT, ofp::SHOW_WEB_PAGE, 0, "\xff\x01");
  const auto page = overlay.receive(ofp::MESSAGE_SORT, ofp::SHOW_WEB_PAGE);
  ASSERT_TRUE(page) << logs();
  EXPECT_EQ("\xff\x01", page->content);
  ofp::VisibilityChangeNotification visible;
  visible.set_visible(true);
  overlay.send(ofp::MESSAGE_SORT, ofp::VISIBILITY_CHANGE_NOTIFICATION, 0, visible.SerializeAsString());
  const auto visibility = game->receive(ofp::MESSAGE_SORT, ofp::VISIBILITY_CHANGE_NOTIFICATION);
  ASSERT_TRUE(visibility);
  EXPECT_EQ(visible.SerializeAsString(), visibility->content);

  // Sort 7: the overlay's messages reach the client; the client's request reaches the overlay
  // of the process it names, and its answer comes back under the client's number.
  overlay.send(ofc::MESSAGE_SORT, ofc::OVERLAY_TO_CLIENT_REQUEST, 0, "x");
  ASSERT_TRUE(desktop->receive(ofc::MESSAGE_SORT, ofc::OVERLAY_TO_CLIENT_REQUEST)) << logs();
  ofc::ClientToOverlayRequest toOverlay;
  toOverlay.set_process_id(4242);
  toOverlay.set_data("d");
  desktop->send(ofc::MESSAGE_SORT, ofc::CLIENT_TO_OVERLAY_REQUEST, 7, toOverlay.SerializeAsString());
  const auto relayed = overlay.receive(ofc::MESSAGE_SORT, ofc::CLIENT_TO_OVERLAY_REQUEST);
  ASSERT_TRUE(relayed) << logs();
  EXPECT_EQ(toOverlay.SerializeAsString(), relayed->content);
  toOverlay.set_process_id(999);
  const auto noOverlay =
      desktop->request(ofc::MESSAGE_SORT, ofc::CLIENT_TO_OVERLAY_REQUEST, 8, toOverlay.SerializeAsString());
  ASSERT_TRUE(noOverlay);
  EXPECT_EQ(400, noOverlay->header.code());
  EXPECT_EQ(ofc::CLIENT_TO_OVERLAY_RESPONSE, noOverlay->header.type());

  // The desktop client's game-join request reaches the game as a sort-6 notice.
  cs::GameJoinRequestNotification join;
  join.set_invite_sender_id(77);
  join.set_connection_string("lobby");
  join.set_client_id("game-1");
  desktop->send(kServiceSort, cs::GAME_JOIN_REQUEST_NOTIFICATION, 0, join.SerializeAsString());
  const auto joined = game->receive(ofp::MESSAGE_SORT, ofp::GAME_JOIN_REQUEST_NOTIFICATION);
  ASSERT_TRUE(joined) << logs();
  ofp::GameJoinRequestNotification joinContent;
  ASSERT_TRUE(joinContent.ParseFromString(joined->content));
  EXPECT_EQ((std::uint64_t{2} << 56) | 77, joinContent.inviter_id());
  EXPECT_EQ("lobby", joinContent.connection_string());
  EXPECT_EQ("game-1", joinContent.client_id());

  // A second overlay for the same game is refused.
  EXPECT_EQ(500, startGameSession(*desktop, 4242, 2));
}

TEST_F(GameSessionTest, APipePathHeldByAnythingElseFailsTheOverlayStart) {
  startGameService();
  test_support::writeTextFile(pipeBase(5000).string() + ".pull", "not a pipe");
  auto desktop = connect();
  ASSERT_TRUE(desktop->connected()) << logs();
  EXPECT_EQ(500, startGameSession(*desktop, 5000, 1));
  EXPECT_EQ(fs::file_type::regular, fs::status(pipeBase(5000).string() + ".pull").type());
  EXPECT_FALSE(fs::exists(pipeBase(5000).string() + ".push"));
}

namespace wb = protocols::webbroker_service;

TEST_F(SessionServerTest, BrokerTopicsReachEverySubscriber) {
  test_support::writeTextFile(root.path() / "route", "Iface\tDestination\tGateway\tFlags\neth0\t00000000\t01\t0003\n");
  remember("TAVREL_ROUTE_TABLE", root.path() / "route");
  backend.route("*", "/token",
                {.status = 200,
                 .body = R"({"session_id":"5","access_token":"access-1","refresh_token":"r","expires_in":3600,)"
                         R"("user_id":"1001"})"});
  backend.webSocketRoute("/clients/1234/users/1001/push");
  const std::string backendEndpoint =
      R"({"host": "127.0.0.1", "ssl": false, "port": )" + std::to_string(backend.port()) + "}";
  startService(R"("broker_enabled": true, "auth_web_api": )" + backendEndpoint + R"(, "broker": )" + backendEndpoint +
               ", ");
  auto first = connect();
  auto second = connect();
  ASSERT_TRUE(first->connected() && second->connected()) << logs();
  const auto auth = first->request(wb::MESSAGE_SORT, wb::AUTH_REQUEST, 1, "anything");
  ASSERT_TRUE(auth) << logs();
  EXPECT_EQ(200, auth->header.code());

  wb::SubscribeTopicRequest subscribe;
  subscribe.set_topic("friends");
  first->send(wb::MESSAGE_SORT, wb::SUBSCRIBE_TOPIC_REQUEST, 2, subscribe.SerializeAsString());
  second->send(wb::MESSAGE_SORT, wb::SUBSCRIBE_TOPIC_REQUEST, 1, subscribe.SerializeAsString());
  const auto broker = backend.acceptWebSocket(std::chrono::seconds(20));
  ASSERT_TRUE(broker) << logs();
  std::string received;
  std::optional<protocols::Frame> request;
  while (!request) {
    const auto frame = broker->receive(std::chrono::seconds(10));
    ASSERT_TRUE(frame) << logs();
    received += frame->payload;
    request = protocols::tryReadFrame(received, 1 << 20);
  }
  ASSERT_EQ(wb::SUBSCRIBE_TOPIC_REQUEST, request->header.type());
  zarn::protocols::pb::Header answer;
  answer.set_sort(wb::MESSAGE_SORT);
  answer.set_type(wb::SUBSCRIBE_TOPIC_RESPONSE);
  answer.set_rseq(request->header.oseq());
  broker->send(protocols::writeFrame(answer, std::string()));
  for (FramedClient* client : {first.get(), second.get()}) {
    const auto subscribed = client->receive(wb::MESSAGE_SORT, wb::SUBSCRIBE_TOPIC_RESPONSE);
    ASSERT_TRUE(subscribed) << logs();
    EXPECT_EQ(200, subscribed->header.code());
    wb::SubscribeTopicResponse response;
    ASSERT_TRUE(response.ParseFromString(subscribed->content));
    EXPECT_EQ("friends", response.topic());
  }

  wb::MessageFromTopic pushed;
  pushed.set_topic("friends");
  pushed.set_content("hello");
  zarn::protocols::pb::Header push;
  push.set_sort(wb::MESSAGE_SORT);
  push.set_type(wb::MESSAGE_FROM_TOPIC);
  broker->send(protocols::writeFrame(push, pushed.SerializeAsString()));
  for (FramedClient* client : {first.get(), second.get()}) {
    const auto relayed = client->receive(wb::MESSAGE_SORT, wb::MESSAGE_FROM_TOPIC);
    ASSERT_TRUE(relayed) << logs();
    EXPECT_EQ(pushed.SerializeAsString(), relayed->content);
    EXPECT_EQ(0u, relayed->header.oseq());
  }
}

// The game's sign-in by its client id: "game-offline" is unreachable at first, "game-refused" is
// refused, every other game and the service itself sign in.
TEST_F(SessionServerTest, AGameOfflineFirstLearnsItsTokenLaterAndARefusedGameGets400) {
  auto offlineAttempts = std::make_shared<std::atomic<int>>(0);
  backend.route("*", "/token", [offlineAttempts](const test_support::RecordedRequest& request) {
    if (request.query.find("client_id=game-refused") != std::string::npos)
      return test_support::CannedResponse{.status = 400, .body = R"({"error":"invalid_grant"})"};
    if (request.query.find("client_id=game-offline") != std::string::npos && (*offlineAttempts)++ < 2)
      return test_support::CannedResponse{.status = 503};
    return test_support::CannedResponse{
        .status = 200,
        .body = R"({"session_id":"5","access_token":"a","refresh_token":"later-token","expires_in":3600,)"
                R"("user_id":"1001"})"};
  });
  startService(R"("auth_request_retry_delay": "1 s", "auth_web_api": {"host": "127.0.0.1", "ssl": false, "port": )" +
               std::to_string(backend.port()) + "}, ");
  const auto signIn = [&](FramedClient& client, const std::string& clientId) {
    cs::AuthInfoRequest request;
    request.set_client_id(clientId);
    request.set_client_secret("secret");
    request.set_platform_type(cs::PLATFORM_TYPE_TAVREL);
    return client.request(kServiceSort, cs::AUTH_INFO_REQUEST, 1, request.SerializeAsString());
  };

  auto offline = connect();
  ASSERT_TRUE(offline->connected()) << logs();
  const auto answer = signIn(*offline, "game-offline");
  ASSERT_TRUE(answer) << logs();
  EXPECT_EQ(200, answer->header.code());
  cs::AuthInfoResponse response;
  ASSERT_TRUE(response.ParseFromString(answer->content));
  EXPECT_FALSE(response.has_refresh_token());
  EXPECT_EQ("player", response.user_name());
  const auto notification = offline->receive(kServiceSort, cs::AUTH_STATE_CHANGE_NOTIFICATION);
  ASSERT_TRUE(notification) << logs();
  cs::AuthStateChangeNotification loggedOn;
  ASSERT_TRUE(loggedOn.ParseFromString(notification->content));
  EXPECT_EQ("later-token", loggedOn.refresh_token());

  auto refused = connect();
  const auto refusal = signIn(*refused, "game-refused");
  ASSERT_TRUE(refusal) << logs();
  EXPECT_EQ(400, refusal->header.code());
  EXPECT_TRUE(refusal->content.empty());
}

TEST_F(SessionServerTest, WithoutTheDesktopUsersSignInAGameGets404) {
  startService();
  ASSERT_TRUE(fs::remove(tavrelFolder() / "config.json"));
  auto client = connect();
  ASSERT_TRUE(client->connected()) << logs();
  const auto answer = client->request(kServiceSort, cs::AUTH_INFO_REQUEST, 1, authRequest(cs::PLATFORM_TYPE_TAVREL));
  ASSERT_TRUE(answer) << logs();
  EXPECT_EQ(404, answer->header.code());
}

TEST_F(SessionServerTest, AGameSharesAFileOfItsSharedFilesFolderAfterUploadingIt) {
  routeSignIns();
  backend.route("POST", "/clients/game-1/users/1001/files/__default/slot1.bin",
                {.status = 200, .body = R"({"file_id":"987"})"});
  auto cloud = backend.cloudStorageRoutes("/v1/1001/game-1");
  cloud->create();
  startService(R"("auth_web_api": )" + backendEndpoint() + R"(, "file_sharing_web_api": )" + backendEndpoint() +
               R"(, "file_storage_web_api": )" + backendEndpoint() + ", ");
  const fs::path shared = root.path() / "data/ZARN.com/Tavrel/Applications/game-1/Storage/Shared/Files";
  fs::create_directories(shared);
  test_support::writeTextFile(shared / "slot1.bin", "screenshot");
  test_support::writeTextFile(root.path() / "secret.txt", "not to be shared");
  auto game = connect();
  ASSERT_TRUE(game->connected()) << logs();
  ASSERT_EQ(
      200, game->request(kServiceSort, cs::AUTH_INFO_REQUEST, 1, authRequest(cs::PLATFORM_TYPE_TAVREL))->header.code());
  cs::ShareFileRequest request;
  request.set_file_name("slot1.bin");
  const auto shared_ = game->request(kServiceSort, cs::SHARE_FILE_REQUEST, 2, request.SerializeAsString());
  ASSERT_TRUE(shared_) << logs();
  EXPECT_EQ(200, shared_->header.code()) << logs();
  cs::ShareFileResponse response;
  ASSERT_TRUE(response.ParseFromString(shared_->content));
  EXPECT_EQ(987u, response.shared_file_id());
  EXPECT_EQ("screenshot", cloud->plain("__default/slot1.bin").value_or(""));
  EXPECT_EQ(400, game->request(kServiceSort, cs::SHARE_FILE_REQUEST, 3, "\xff")->header.code());
  for (const char* escape : {"../../../../../../../secret.txt", "/etc/passwd", "a/./b", "..\\secret.txt"}) {
    request.set_file_name(escape);
    const auto refused = game->request(kServiceSort, cs::SHARE_FILE_REQUEST, 4, request.SerializeAsString());
    ASSERT_TRUE(refused) << escape;
    EXPECT_EQ(400, refused->header.code()) << escape;
  }
  EXPECT_EQ(cloud->names(), std::vector<std::string>{"__default/slot1.bin"});
}

// Cloud-save synchronisations started, refused and aborted over the session protocol, with the
// test backend as token, cloud-storage and file-sharing services.
class CloudSaveSessionTest : public SessionServerTest {
protected:
  void SetUp() override {
    SessionServerTest::SetUp();
    routeSignIns();
    startService(R"("auth_web_api": )" + backendEndpoint() + R"(, "file_storage_web_api": )" + backendEndpoint() +
                 ", ");
    client = connect();
    ASSERT_TRUE(client->connected()) << logs();
  }
  static std::string StartRequest(const std::string& clientId,
                                  const std::vector<std::pair<std::string, std::string>>& locations,
                                  std::uint64_t installationId = 7, std::uint32_t flags = 0) {
    cs::StartStorageSynchronizationRequest request;
    for (const auto& [name, path] : locations) {
      auto* location = request.add_locations();
      location->set_name(name);
      location->set_path(path);
    }
    request.set_client_id(clientId);
    request.set_client_secret("game-secret");
    request.set_installation_id(installationId);
    request.set_policy(cs::SYNCHRONIZATION_POLICY_FAIL_ON_CONFLICT);
    request.set_modifier_flags(flags);
    return request.SerializeAsString();
  }
  int Start(const std::string& content) {
    const auto answer = client->request(kServiceSort, cs::START_STORAGE_SYNCHRONIZATION_REQUEST, ++sequence, content);
    return answer ? static_cast<int>(answer->header.code()) : -1;
  }

  std::unique_ptr<FramedClient> client;
  std::uint32_t sequence = 0;
};

TEST_F(CloudSaveSessionTest, ASaveFolderIsSynchronisedThroughTheService) {
  auto cloud = backend.cloudStorageRoutes("/v1/1001/game-2");
  cloud->put("saves/remote.sav", "from the cloud", 1690000000);
  const fs::path saves = root.path() / "game saves";
  fs::create_directories(saves / "slot");
  test_support::writeTextFile(saves / "slot/local.sav", "made here");

  ASSERT_EQ(200, Start(StartRequest("game-2", {{"saves", saves.string()}}))) << logs();
  EXPECT_EQ(409, Start(StartRequest("game-2", {{"saves", saves.string()}})));
  const auto success = client->receive(kServiceSort, cs::STORAGE_SYNCHRONIZATION_SUCCESS_NOTIFICATION);
  ASSERT_TRUE(success) << logs();
  cs::StorageSynchronizationSuccessNotification done;
  ASSERT_TRUE(done.ParseFromString(success->content));
  EXPECT_EQ("game-2", done.client_id());
  const auto progress = client->receive(kServiceSort, cs::STORAGE_SYNCHRONIZATION_PROGRESS_NOTIFICATION);
  ASSERT_TRUE(progress) << logs();
  cs::StorageSynchronizationProgressNotification first;
  ASSERT_TRUE(first.ParseFromString(progress->content));
  EXPECT_EQ(0u, first.numerator());
  EXPECT_EQ(2u, first.denominator());

  EXPECT_EQ("from the cloud", test_support::readTextFile(saves / "remote.sav"));
  EXPECT_EQ("made here", cloud->plain("saves/slot/local.sav").value_or(""));
  const auto uploads = backend.requests("/v1/1001/game-2/saves/slot/local.sav");
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ("gzip", uploads[0].header("Content-Encoding").value_or(""));
  sqlite3* database = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open((root.path() / "data/ZARN.com/Tavrel/Applications/game-2/Storage/Users/1001/"
                                                   "storage.db")
                                        .string()
                                        .c_str(),
                                    &database));
  sqlite3_stmt* rows = nullptr;
  ASSERT_EQ(SQLITE_OK,
            sqlite3_prepare_v2(database, "SELECT storage_name || '/' || name FROM file_metadata ORDER BY name", -1,
                               &rows, nullptr));
  std::vector<std::string> names;
  while (sqlite3_step(rows) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
  sqlite3_finalize(rows);
  sqlite3_close(database);
  EXPECT_EQ(names, (std::vector<std::string>{"saves/remote.sav", "saves/slot/local.sav"}));
}

TEST_F(CloudSaveSessionTest, AnAbortEndsTheSynchronisationWithFailureReasonAborted) {
  auto cloud = backend.cloudStorageRoutes("/v1/1001/game-3");
  cloud->setDelay(std::chrono::seconds(20));
  const fs::path saves = root.path() / "saves";
  fs::create_directories(saves);

  ASSERT_EQ(200, Start(StartRequest("game-3", {{"saves", saves.string()}}))) << logs();
  cs::AbortStorageSynchronizationRequest abort;
  abort.set_client_id("game-3");
  const auto aborted =
      client->request(kServiceSort, cs::ABORT_STORAGE_SYNCHRONIZATION_REQUEST, ++sequence, abort.SerializeAsString());
  ASSERT_TRUE(aborted) << logs();
  EXPECT_EQ(200u, aborted->header.code());
  const auto failure = client->receive(kServiceSort, cs::STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION);
  ASSERT_TRUE(failure) << logs();
  cs::StorageSynchronizationFailureNotification notification;
  ASSERT_TRUE(notification.ParseFromString(failure->content));
  EXPECT_EQ("game-3", notification.client_id());
  EXPECT_EQ(cs::StorageSynchronizationFailureNotification::FAILURE_REASON_ABORTED, notification.failure_reason());
  const auto again =
      client->request(kServiceSort, cs::ABORT_STORAGE_SYNCHRONIZATION_REQUEST, ++sequence, abort.SerializeAsString());
  ASSERT_TRUE(again);
  EXPECT_EQ(404u, again->header.code());
}

TEST_F(CloudSaveSessionTest, QuotaAndConflictFailuresCarryTheirDetails) {
  auto small = backend.cloudStorageRoutes("/v1/1001/game-6");
  small->create();
  small->setQuota(10);
  const fs::path big = root.path() / "big";
  fs::create_directories(big);
  test_support::writeTextFile(big / "big.sav", std::string(100, 'x'));
  auto both = backend.cloudStorageRoutes("/v1/1001/game-7");
  both->put("saves/same.sav", "the cloud's version");
  const fs::path changed = root.path() / "changed";
  fs::create_directories(changed);
  test_support::writeTextFile(changed / "same.sav", "this machine's version");
  fs::last_write_time(changed / "same.sav",
                      fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(1700000000)));

  ASSERT_EQ(200, Start(StartRequest("game-6", {{"saves", big.string()}}))) << logs();
  ASSERT_EQ(200, Start(StartRequest("game-7", {{"saves", changed.string()}}))) << logs();
  std::map<std::string, cs::StorageSynchronizationFailureNotification> failures;
  for (int count = 0; count < 2; ++count) {
    const auto failure = client->receive(kServiceSort, cs::STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION);
    ASSERT_TRUE(failure) << logs();
    cs::StorageSynchronizationFailureNotification notification;
    ASSERT_TRUE(notification.ParseFromString(failure->content));
    failures[notification.client_id()] = notification;
  }

  const auto& quota = failures.at("game-6");
  EXPECT_EQ(cs::StorageSynchronizationFailureNotification::FAILURE_REASON_QUOTA_EXCEEDED, quota.failure_reason());
  ASSERT_TRUE(quota.has_quota_exceeded_details());
  EXPECT_FALSE(quota.has_conflict_details());
  EXPECT_EQ(10u, quota.quota_exceeded_details().quota_bytes());
  EXPECT_EQ(100u, quota.quota_exceeded_details().required_bytes());
  EXPECT_EQ(1u, quota.quota_exceeded_details().required_uploads());
  EXPECT_TRUE(small->names().empty());

  const auto& conflict = failures.at("game-7");
  EXPECT_EQ(cs::StorageSynchronizationFailureNotification::FAILURE_REASON_CONFLICT, conflict.failure_reason());
  ASSERT_TRUE(conflict.has_conflict_details());
  EXPECT_EQ(1700000000u, conflict.conflict_details().local_storage_last_modified_host_time());
  EXPECT_EQ("this machine's version", test_support::readTextFile(changed / "same.sav"));
  EXPECT_EQ("the cloud's version", both->plain("saves/same.sav").value_or(""));
}

TEST_F(CloudSaveSessionTest, StartRequestsWithBadLocationsAreRefusedBeforeAnyFolderIsMade) {
  const fs::path made = root.path() / "would be made";
  const fs::path file = root.path() / "a file";
  test_support::writeTextFile(file, "kept");
  struct Case {
    const char* name;
    std::string request;
    int code;
  };
  const std::vector<Case> cases{
      {"relative folder", StartRequest("game-4", {{"a", made.string()}, {"b", "relative/folder"}}), 400},
      {"dot-dot element", StartRequest("game-4", {{"a", made.string()}, {"b", made.string() + "/../x"}}), 400},
      {"dot element", StartRequest("game-4", {{"a", made.string()}, {"b", made.string() + "/./x"}}), 400},
      {"not UTF-8", StartRequest("game-4", {{"a", made.string()}, {"b", "/tmp/\xff"}}), 400},
      {"upper-case name", StartRequest("game-4", {{"a", made.string()}, {"Saves", made.string()}}), 400},
      {"repeated name", StartRequest("game-4", {{"a", made.string()}, {"a", made.string()}}), 400},
      {"installation id 0 with the database", StartRequest("game-4", {{"a", made.string()}}, 0), 400},
      {"a file stands at the folder", StartRequest("game-4", {{"a", file.string()}}), 400},
      {"unparsable", "\xff", 400},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(testCase.code, Start(testCase.request)) << logs();
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_EQ("kept", test_support::readTextFile(file));
  cs::AbortStorageSynchronizationRequest abort;
  abort.set_client_id("game-5");
  EXPECT_EQ(
      404u,
      client->request(kServiceSort, cs::ABORT_STORAGE_SYNCHRONIZATION_REQUEST, ++sequence, abort.SerializeAsString())
          ->header.code());
}

TEST_F(GameSessionTest, ASignedOutUsersOverlayGets404ForItsToken) {
  startGameService(false);
  auto desktop = connect();
  ASSERT_TRUE(desktop->connected()) << logs();
  ASSERT_EQ(200, startGameSession(*desktop, 4343, 1)) << logs();
  FramedClient overlay(pipeBase(4343));
  ASSERT_TRUE(overlay.connected());
  const auto token = overlay.request(ofs::MESSAGE_SORT, ofs::ACCESS_TOKEN_REQUEST, 1);
  ASSERT_TRUE(token) << logs();
  EXPECT_EQ(404, token->header.code());
  EXPECT_TRUE(token->content.empty());
}

// A signed-in game's gameplay requests, answered by the running service from the game's
// "gameplay.db" and the test backend as the gameplay service.
class GameplaySessionTest : public SessionServerTest {
protected:
  static constexpr std::uint64_t kDesktopUser = (std::uint64_t{2} << 56) | 1001;

  void SetUp() override {
    SessionServerTest::SetUp();
    routeSignIns();
    backend.route("GET", "/clients/game-1/users/1001/stats",
                  {.body = R"({"items":[{"stat_id":"1","stat_key":"kills","increment_only":false,"type":"int",)"
                           R"("value":3,"default_value":0}]})"});
    backend.route("GET", "/clients/game-1/users/1001/achievements",
                  {.body = R"({"achievements_mode":"all","items":[{"achievement_id":"3","achievement_key":"win",)"
                           R"("name":"Win","description":"d","image_url_locked":"l","image_url_unlocked":"u",)"
                           R"("visible":true,"date_unlocked":null,"rarity":1.5,"rarity_level_description":"r",)"
                           R"("rarity_level_slug":"s"}]})"});
    backend.route("GET", "/clients/game-1/leaderboards",
                  {.body = R"({"items":[{"id":"7","key":"laps","name":"Laps","sort_method":"desc",)"
                           R"("display_type":"numeric"}]})"});
    backend.route("POST", "/clients/game-1/users/1001/stats/1", test_support::CannedResponse{.status = 204});
    backend.route("POST", "/clients/game-1/users/1001/achievements/3", test_support::CannedResponse{.status = 204});
    backend.route("POST", "/clients/game-1/users/1001/leaderboards/7",
                  {.body = R"({"old_rank":0,"new_rank":4,"leaderboard_entry_total_count":10})"});
    backend.route("GET", "/clients/game-1/leaderboards/7/entries", test_support::CannedResponse{.status = 404});
  }

  // A game signed in as the desktop user, with the gameplay service at the test backend.
  std::unique_ptr<FramedClient> signedInGame() {
    const std::string endpoint =
        R"({"host": "127.0.0.1", "ssl": false, "port": )" + std::to_string(backend.port()) + "}";
    startService(R"("auth_web_api": )" + endpoint + R"(, "gameplay_web_api": )" + endpoint +
                 R"(, "synchronization_delay": "1 s", )");
    auto game = connect();
    const auto signedIn =
        game->request(kServiceSort, cs::AUTH_INFO_REQUEST, ++sequence_, authRequest(cs::PLATFORM_TYPE_TAVREL));
    EXPECT_TRUE(signedIn && signedIn->header.code() == 200) << logs();
    return game;
  }

  int code(FramedClient& game, std::uint32_t type, const std::string& content) {
    const auto answer = game.request(kServiceSort, type, ++sequence_, content);
    return answer ? static_cast<int>(answer->header.code()) : -1;
  }

  // Files and folders of that name below the test's root; ones that vanish meanwhile (journals)
  // are passed over.
  std::vector<fs::path> findBelowRoot(const std::string& name) const {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(root.path(), error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->path().filename() == name) found.push_back(entry->path());
    }
    return found;
  }

  fs::path gameplayDatabase() const {
    for (const auto& file : findBelowRoot("gameplay.db")) {
      if (file.parent_path().parent_path().parent_path().filename() == "game-1") return file;
    }
    return {};
  }

  std::uint32_t sequence_ = 0;
};

TEST_F(GameplaySessionTest, AStatisticUpdateAndAnUnlockAreStoredAnsweredAndUploadedAfterTheDelay) {
  auto game = signedInGame();
  cs::GetUserStatsRequest stats;
  stats.set_user_id(kDesktopUser);
  const auto statsAnswer =
      game->request(kServiceSort, cs::GET_USER_STATS_REQUEST, ++sequence_, stats.SerializeAsString());
  ASSERT_TRUE(statsAnswer) << logs();
  ASSERT_EQ(200u, statsAnswer->header.code()) << logs();
  cs::GetUserAchievementsRequest achievements;
  achievements.set_user_id(kDesktopUser);
  ASSERT_EQ(200, code(*game, cs::GET_USER_ACHIEVEMENTS_REQUEST, achievements.SerializeAsString())) << logs();
  const auto database = gameplayDatabase();
  ASSERT_FALSE(database.empty()) << logs();
  EXPECT_EQ(testing::RawFile(database).Value("SELECT value FROM int_statistic"), "3");
  EXPECT_EQ(testing::RawFile(database).Value("SELECT changed FROM statistic"), "0")
      << "values from the service wait for nothing";

  cs::UpdateUserStatRequest update;
  update.set_stat_id(1);
  update.set_value_type(cs::VALUE_TYPE_INT);
  update.set_int_value(5);
  cs::UnlockUserAchievementRequest unlock;
  unlock.set_achievement_id(3);
  unlock.set_unlock_time(1714558830);
  backend.clearRequests();
  ASSERT_EQ(200, code(*game, cs::UPDATE_USER_STAT_REQUEST, update.SerializeAsString())) << logs();
  ASSERT_EQ(200, code(*game, cs::UNLOCK_USER_ACHIEVEMENT_REQUEST, unlock.SerializeAsString())) << logs();
  {
    const testing::RawFile file(database);
    EXPECT_EQ(file.Value("SELECT value FROM int_statistic"), "5");
    EXPECT_EQ(file.Value("SELECT changed FROM statistic") + file.Value("SELECT changed FROM achievement"), "11");
  }

  ASSERT_TRUE(backend.waitForRequests(2, 30s)) << logs();
  EXPECT_EQ(backend.requests("/clients/game-1/users/1001/stats/1").at(0).body, "{\"value\":5}\n");
  EXPECT_EQ(backend.requests("/clients/game-1/users/1001/achievements/3").at(0).body,
            "{\"date_unlocked\":\"2024-05-01T10:20:30+00:00\"}\n");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::string marks;
  while (std::chrono::steady_clock::now() < deadline) {
    const testing::RawFile file(database);
    marks = file.Value("SELECT changed FROM statistic") + file.Value("SELECT changed FROM achievement");
    if (marks == "00") break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(marks, "00") << logs();
}

TEST_F(GameplaySessionTest, EachRequestIsAnsweredWithTheCodeOfItsOutcome) {
  auto game = signedInGame();
  cs::GetUserAchievementsRequest achievements;
  achievements.set_user_id(kDesktopUser);
  ASSERT_EQ(200, code(*game, cs::GET_USER_ACHIEVEMENTS_REQUEST, achievements.SerializeAsString())) << logs();
  ASSERT_EQ(200, code(*game, cs::GET_LEADERBOARDS_REQUEST, "")) << logs();

  const auto unlock = [](std::uint64_t id, std::uint32_t time) {
    cs::UnlockUserAchievementRequest request;
    request.set_achievement_id(id);
    request.set_unlock_time(time);
    return request.SerializeAsString();
  };
  const auto update = [](cs::ValueType type, std::uint64_t id) {
    cs::UpdateUserStatRequest request;
    request.set_stat_id(id);
    request.set_value_type(type);
    request.set_float_value(2.5F);
    return request.SerializeAsString();
  };
  const auto clear = [](std::uint64_t id) {
    cs::ClearUserAchievementRequest request;
    request.set_achievement_id(id);
    return request.SerializeAsString();
  };
  const auto score = [](std::uint64_t id, std::int32_t value, bool force = false) {
    cs::SetLeaderboardScoreRequest request;
    request.set_leaderboard_id(id);
    request.set_score(value);
    request.set_force_update(force);
    return request.SerializeAsString();
  };
  cs::CreateLeaderboardRequest undefinedSort;
  undefinedSort.set_key("k");
  undefinedSort.set_name("n");
  undefinedSort.set_sort_method(cs::SORT_METHOD_UNDEFINED);
  undefinedSort.set_display_type(cs::DISPLAY_TYPE_NUMERIC);
  cs::GetLeaderboardEntriesGlobalRequest entries;
  entries.set_leaderboard_id(7);
  entries.set_range_start(1);
  entries.set_range_end(10);
  cs::CreateLeaderboardRequest created;
  created.set_key("new");
  created.set_name("New");
  created.set_sort_method(cs::SORT_METHOD_ASCENDING);
  created.set_display_type(cs::DISPLAY_TYPE_NUMERIC);
  backend.route("POST", "/clients/game-1/leaderboards", test_support::CannedResponse{.body = R"({"id":"8"})"});
  backend.route("DELETE", "/clients/game-1/users/1001/stats", test_support::CannedResponse{.status = 204});
  backend.route("DELETE", "/clients/game-1/users/1001/achievements", test_support::CannedResponse{.status = 204});
  cs::GetLeaderboardsByKeyRequest noKeys;
  cs::GetLeaderboardsByKeyRequest byKey;
  byKey.add_keys("laps");
  byKey.add_keys("laps");
  cs::GetLeaderboardEntriesAroundUserRequest around;
  around.set_leaderboard_id(7);
  around.set_user_id(kDesktopUser);
  around.set_count_before(1);
  around.set_count_after(1);
  cs::GetLeaderboardEntriesForUsersRequest forUsers;
  forUsers.set_leaderboard_id(7);
  cs::GetCachedUserAchievementsRequest cached;
  cached.set_client_id("game-1");
  cs::GetCachedUserAchievementsRequest outside;
  outside.set_client_id("../game-1");

  const struct {
    const char* what;
    std::uint32_t type;
    std::string content;
    int code;
  } cases[] = {
      {"unparsable unlock", cs::UNLOCK_USER_ACHIEVEMENT_REQUEST, "\xff", 400},
      {"unlock at time 0", cs::UNLOCK_USER_ACHIEVEMENT_REQUEST, unlock(3, 0), 400},
      {"unlock of an unknown achievement", cs::UNLOCK_USER_ACHIEVEMENT_REQUEST, unlock(99, 1714558830), 404},
      {"unlock", cs::UNLOCK_USER_ACHIEVEMENT_REQUEST, unlock(3, 1714558830), 200},
      {"unlock at a later time", cs::UNLOCK_USER_ACHIEVEMENT_REQUEST, unlock(3, 1714558900), 200},
      {"clear", cs::CLEAR_USER_ACHIEVEMENT_REQUEST, clear(3), 200},
      {"clear of a locked achievement", cs::CLEAR_USER_ACHIEVEMENT_REQUEST, clear(3), 200},
      {"clear of an unknown achievement", cs::CLEAR_USER_ACHIEVEMENT_REQUEST, clear(99), 404},
      {"statistic of no known value type", cs::UPDATE_USER_STAT_REQUEST, update(cs::VALUE_TYPE_UNDEFINED, 1), 400},
      {"unknown statistic", cs::UPDATE_USER_STAT_REQUEST, update(cs::VALUE_TYPE_FLOAT, 99), 500},
      {"leaderboard without a sort method", cs::CREATE_LEADERBOARD_REQUEST, undefinedSort.SerializeAsString(), 400},
      {"score of an unknown leaderboard", cs::SET_LEADERBOARD_SCORE_REQUEST, score(99, 10), 500},
      {"first score", cs::SET_LEADERBOARD_SCORE_REQUEST, score(7, 10), 200},
      {"score that is no better", cs::SET_LEADERBOARD_SCORE_REQUEST, score(7, 9), 409},
      {"forced score", cs::SET_LEADERBOARD_SCORE_REQUEST, score(7, 9, true), 200},
      {"entries the service does not know", cs::GET_LEADERBOARD_ENTRIES_GLOBAL_REQUEST, entries.SerializeAsString(),
       404},
      {"new leaderboard", cs::CREATE_LEADERBOARD_REQUEST, created.SerializeAsString(), 200},
      {"leaderboards by no key", cs::GET_LEADERBOARDS_BY_KEY_REQUEST, noKeys.SerializeAsString(), 400},
      {"leaderboards by key", cs::GET_LEADERBOARDS_BY_KEY_REQUEST, byKey.SerializeAsString(), 200},
      {"entries around the user", cs::GET_LEADERBOARD_ENTRIES_AROUND_USER_REQUEST, around.SerializeAsString(), 404},
      {"entries of users", cs::GET_LEADERBOARD_ENTRIES_FOR_USERS_REQUEST, forUsers.SerializeAsString(), 404},
      {"statistics deleted", cs::DELETE_USER_STATS_REQUEST, "", 200},
      {"achievements deleted", cs::DELETE_USER_ACHIEVEMENTS_REQUEST, "", 200},
      {"cached achievements", cs::GET_CACHED_USER_ACHIEVEMENTS_REQUEST, cached.SerializeAsString(), 200},
      {"cached achievements outside the games' folders", cs::GET_CACHED_USER_ACHIEVEMENTS_REQUEST,
       outside.SerializeAsString(), 400},
  };
  for (const auto& each : cases) EXPECT_EQ(each.code, code(*game, each.type, each.content)) << each.what << logs();
  for (const auto& folder : findBelowRoot("game-1")) {
    EXPECT_EQ(folder.parent_path().filename(), "Applications") << "nothing outside the games' folders";
  }

  // A game whose client id is no plain folder name gets no gameplay, and no folder is made for it.
  auto stranger = connect();
  cs::AuthInfoRequest strangerSignIn;
  strangerSignIn.set_client_id("../escape");
  strangerSignIn.set_client_secret("secret");
  strangerSignIn.set_platform_type(cs::PLATFORM_TYPE_TAVREL);
  ASSERT_EQ(200, code(*stranger, cs::AUTH_INFO_REQUEST, strangerSignIn.SerializeAsString())) << logs();
  cs::GetUserStatsRequest strangerStats;
  strangerStats.set_user_id(kDesktopUser);
  EXPECT_EQ(501, code(*stranger, cs::GET_USER_STATS_REQUEST, strangerStats.SerializeAsString()));
  EXPECT_TRUE(findBelowRoot("escape").empty());
  EXPECT_NE(std::string::npos, logs().find("Cannot initialize gameplay: failed to prepare local storage"));

  // A session that is no game's has no gameplay.
  auto other = connect();
  cs::GetUserStatsRequest stats;
  stats.set_user_id(kDesktopUser);
  EXPECT_EQ(501, code(*other, cs::GET_USER_STATS_REQUEST, stats.SerializeAsString()));
}

TEST_F(GameplaySessionTest, RetrievedDataIsMergedRowByRowAndServesAsFallback) {
  auto game = signedInGame();
  cs::GetUserStatsRequest stats;
  stats.set_user_id(kDesktopUser);
  const std::string statsRequest = stats.SerializeAsString();
  cs::GetUserTimePlayedRequest played;
  played.set_user_id(kDesktopUser);
  const std::string playedRequest = played.SerializeAsString();
  const std::string statsPath = "/clients/game-1/users/1001/stats";

  backend.route("GET", statsPath, test_support::CannedResponse{.status = 404});
  EXPECT_EQ(500, code(*game, cs::GET_USER_STATS_REQUEST, statsRequest)) << "nothing retrieved before";
  backend.route("GET", "/clients/game-1/users/1001/sessions", test_support::CannedResponse{.status = 404});
  EXPECT_EQ(500, code(*game, cs::GET_USER_TIME_PLAYED_REQUEST, playedRequest)) << "no time played stored";

  backend.route("GET", statsPath,
                {.body = R"({"items":[{"stat_id":"1","stat_key":"kills","increment_only":false,"type":"int",)"
                         R"("value":3,"default_value":0},{"stat_id":"2","stat_key":"deaths","increment_only":false,)"
                         R"("type":"int","value":1,"default_value":0}]})"});
  ASSERT_EQ(200, code(*game, cs::GET_USER_STATS_REQUEST, statsRequest)) << logs();
  cs::UpdateUserStatRequest update;
  update.set_stat_id(1);
  update.set_value_type(cs::VALUE_TYPE_INT);
  update.set_int_value(50);
  ASSERT_EQ(200, code(*game, cs::UPDATE_USER_STAT_REQUEST, update.SerializeAsString()));

  // The service now caps "kills" at 20, renames nothing else, and names a new statistic with a
  // key that another one holds: that row cannot be stored, the others are.
  backend.route("GET", statsPath,
                {.body = R"({"items":[{"stat_id":"1","stat_key":"kills","increment_only":false,"type":"int",)"
                         R"("value":7,"default_value":0,"max_value":20},{"stat_id":"2","stat_key":"deaths",)"
                         R"("increment_only":false,"type":"int","value":4,"default_value":0},{"stat_id":"9",)"
                         R"("stat_key":"deaths","increment_only":false,"type":"int","value":1,"default_value":0}]})"});
  ASSERT_EQ(200, code(*game, cs::GET_USER_STATS_REQUEST, statsRequest)) << logs();
  {
    const testing::RawFile file(gameplayDatabase());
    EXPECT_EQ(file.Rows("SELECT s.id, i.value, s.changed FROM statistic s JOIN int_statistic i ON i.id = s.id "
                        "ORDER BY s.id"),
              (std::vector<std::string>{"1|7|0", "2|4|0"}))
        << "the capped value and the service's values are stored as synchronized";
  }
  EXPECT_NE(std::string::npos, logs().find("Unable to create statistic: statisticID=9"));

  backend.route("GET", statsPath, test_support::CannedResponse{.status = 404});
  const auto fallback = game->request(kServiceSort, cs::GET_USER_STATS_REQUEST, ++sequence_, statsRequest);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(200u, fallback->header.code());
  cs::GetUserStatsResponse stored;
  ASSERT_TRUE(stored.ParseFromString(fallback->content));
  EXPECT_EQ(2, stored.user_stats_size());

  backend.route("GET", "/clients/game-1/users/1001/sessions",
                std::vector<test_support::CannedResponse>{{.body = R"({"time_sum":3600})"}, {.status = 404}});
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto answer = game->request(kServiceSort, cs::GET_USER_TIME_PLAYED_REQUEST, ++sequence_, playedRequest);
    ASSERT_TRUE(answer);
    ASSERT_EQ(200u, answer->header.code()) << attempt << logs();
    cs::GetUserTimePlayedResponse time;
    ASSERT_TRUE(time.ParseFromString(answer->content));
    EXPECT_GE(time.time_played(), 3600u) << "stored time played plus the session's";
  }
}

TEST_F(GameSessionTest, TheOverlayHearsOfANewUnlockWithItsUnlockTime) {
  backend.route("GET", "/clients/game-1/users/1001/achievements",
                {.body = R"({"achievements_mode":"all","items":[{"achievement_id":"3","achievement_key":"win",)"
                         R"("name":"Win","description":"d","image_url_locked":"l","image_url_unlocked":"u",)"
                         R"("visible":true,"date_unlocked":null,"rarity":1.5,"rarity_level_description":"r",)"
                         R"("rarity_level_slug":"s"}]})"});
  backend.route("POST", "/clients/game-1/users/1001/achievements/3", test_support::CannedResponse{.status = 204});
  backend.route("*", "/token",
                {.status = 200,
                 .body = R"({"session_id":"5","access_token":"access-1","refresh_token":"game-token",)"
                         R"("expires_in":3600,"user_id":"1001"})"});
  const std::string endpoint = R"({"host": "127.0.0.1", "ssl": false, "port": )" + std::to_string(backend.port()) + "}";
  startService(R"("auth_web_api": )" + endpoint + R"(, "gameplay_web_api": )" + endpoint + ", ");
  auto desktop = connect();
  ASSERT_EQ(200, startGameSession(*desktop, 4242, 1)) << logs();
  FramedClient overlay(pipeBase(4242));
  ASSERT_TRUE(overlay.connected());
  auto game = connect();
  const auto signIn =
      game->request(kServiceSort, cs::AUTH_INFO_REQUEST, 1, authRequest(cs::PLATFORM_TYPE_TAVREL, 4242));
  ASSERT_TRUE(signIn && signIn->header.code() == 200) << logs();
  ofs::OverlayInitializationNotification initialised;
  initialised.set_initialized_successfully(true);
  overlay.send(ofs::MESSAGE_SORT, ofs::OVERLAY_INITIALIZATION_NOTIFICATION, 0, initialised.SerializeAsString());
  ASSERT_TRUE(game->receive(kServiceSort, cs::OVERLAY_STATE_CHANGE_NOTIFICATION)) << logs();

  cs::GetUserAchievementsRequest achievements;
  achievements.set_user_id((std::uint64_t{2} << 56) | 1001);
  const auto read = game->request(kServiceSort, cs::GET_USER_ACHIEVEMENTS_REQUEST, 2, achievements.SerializeAsString());
  ASSERT_TRUE(read && read->header.code() == 200) << logs();
  cs::UnlockUserAchievementRequest unlock;
  unlock.set_achievement_id(3);
  unlock.set_unlock_time(1714558830);
  const auto unlocked = game->request(kServiceSort, cs::UNLOCK_USER_ACHIEVEMENT_REQUEST, 3, unlock.SerializeAsString());
  ASSERT_TRUE(unlocked) << logs();
  EXPECT_EQ(200u, unlocked->header.code());

  const auto notice = overlay.receive(ofs::MESSAGE_SORT, ofs::NOTIFY_ACHIEVEMENT_UNLOCKED);
  ASSERT_TRUE(notice) << logs();
  ofs::NotifyAchievementUnlocked content;
  ASSERT_TRUE(content.ParseFromString(notice->content));
  EXPECT_EQ(3u, content.achievement_id());
  EXPECT_EQ("Win", content.name());
  EXPECT_EQ(1714558830u, content.unlock_time());
}

}  // namespace
}  // namespace tavrel::communication_service
