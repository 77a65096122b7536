#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/named_pipe.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "tests/support/temporary_root.h"

namespace zarn {
namespace {

using ipc::NamedPipe;
using testing::RecordingLoggerRoot;
namespace fs = std::filesystem;

class ClosedRecorder : public ITransportListener {
public:
  void OnDataReceived() override {}
  void OnClosed() override { ++closed; }
  int closed = 0;
};

// The overlay's side, in a process of its own, written with plain system calls: lock, attach,
// send "ping", wait for "pong", leave.
[[noreturn]] void RunOverlayPeer(const std::string& base) {
  const int lock = ::open((base + ".lock").c_str(), O_WRONLY | O_CREAT, 0660);
  if (lock < 0 || ::lockf(lock, F_TLOCK, 0) != 0) ::_exit(2);
  const int in = ::open((base + ".push").c_str(), O_RDONLY | O_NONBLOCK);
  const int out = ::open((base + ".pull").c_str(), O_WRONLY | O_NONBLOCK);
  if (in < 0 || out < 0 || ::write(out, "ping", 4) != 4) ::_exit(3);
  pollfd wait{in, POLLIN, 0};
  char reply[4] = {};
  if (::poll(&wait, 1, 5000) != 1 || ::read(in, reply, 4) != 4) ::_exit(4);
  ::_exit(std::string(reply, 4) == "pong" ? 0 : 5);
}

class NamedPipeTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = scratch.path() / "pipes";
    ASSERT_TRUE(fs::create_directory(folder));
    fs::permissions(folder, fs::perms::owner_all);
    base = (folder / "Tavrel-4242-CommunicationService-Overlay").string();
  }

  std::shared_ptr<NamedPipe> MakePipe(const std::string& name) {
    auto pipe = NamedPipe::Create(root, name, &scheduler, 65536, 65536);
    pipe->SetListener(closedRecorder);
    return pipe;
  }
  bool Logged(const std::string& text) const { return root->Logged(text); }
  static bool IsFifo(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
  }
  static bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
  }

  tavrel::test_support::TemporaryFolder scratch;
  fs::path folder;
  std::string base;
  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  DataProcessorManager manager;
  Scheduler scheduler{&manager, &TimeProvider::GetInstance()};
  std::shared_ptr<ClosedRecorder> closedRecorder = std::make_shared<ClosedRecorder>();
};

TEST_F(NamedPipeTest, ServesOnePeerProcessAndRemovesItsFilesWhenThePeerLeaves) {
  auto server = MakePipe(base);
  ASSERT_TRUE(server->Open(NamedPipe::Mode::Server));
  server->RegisterAsDataProcessor(&manager);
  EXPECT_TRUE(IsFifo(base + ".pull"));
  EXPECT_TRUE(IsFifo(base + ".push"));

  const pid_t peer = ::fork();
  if (peer == 0) RunOverlayPeer(base);
  ASSERT_TRUE(testing::PumpUntil(manager, [&] { return server->GetDataSize() >= 4; }));
  std::string message;
  ASSERT_TRUE(server->ReadData(message, 4));
  EXPECT_EQ(message, "ping");
  server->Send("pong");

  int status = -1;
  ASSERT_TRUE(testing::PumpUntil(manager, [&] { return closedRecorder->closed == 1; }));
  ASSERT_EQ(::waitpid(peer, &status, 0), peer);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Logged("Failed to receive data: connection reset by peer"));
  EXPECT_FALSE(server->IsOpen());
  for (const char* suffix : {".pull", ".push", ".lock"}) EXPECT_FALSE(Exists(base + suffix)) << suffix;
}

TEST_F(NamedPipeTest, ASecondClientIsRefusedWhileAnotherProcessHoldsTheLock) {
  auto server = MakePipe(base);
  ASSERT_TRUE(server->Open(NamedPipe::Mode::Server));
  int holding[2];
  int release[2];
  ASSERT_EQ(::pipe(holding), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    const int lock = ::open((base + ".lock").c_str(), O_WRONLY | O_CREAT, 0660);
    if (lock < 0 || ::lockf(lock, F_TLOCK, 0) != 0) ::_exit(2);
    char byte = 1;
    if (::write(holding[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(3);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(holding[0], &byte, 1), 1);

  auto client = MakePipe(base);
  EXPECT_FALSE(client->Open(NamedPipe::Mode::Client));
  EXPECT_TRUE(Logged("Failed to acquire lock on file: "));

  ASSERT_EQ(::write(release[1], &byte, 1), 1);
  int status = -1;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(client->Open(NamedPipe::Mode::Client));
  EXPECT_FALSE(client->Open(NamedPipe::Mode::Client));
  EXPECT_TRUE(Logged("Failed to open named pipe: pipe already open"));
  for (int descriptor : {holding[0], holding[1], release[0], release[1]}) ::close(descriptor);

  // A client's close leaves the files; the server's removes them.
  client->Close();
  EXPECT_TRUE(IsFifo(base + ".pull"));
  server->Close();
  for (const char* suffix : {".pull", ".push", ".lock"}) EXPECT_FALSE(Exists(base + suffix)) << suffix;
}

TEST_F(NamedPipeTest, ServerReplacesLeftoverPipesOfTheUserButNothingElse) {
  ASSERT_EQ(::mkfifo((base + ".pull").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((base + ".push").c_str(), 0600), 0);
  tavrel::test_support::writeTextFile(base + ".lock", "");
  auto server = MakePipe(base);
  EXPECT_TRUE(server->Open(NamedPipe::Mode::Server));
  server->Close();

  // A regular file where a FIFO goes, and a link where the lock goes, are left alone.
  const fs::path target = scratch.path() / "precious.txt";
  tavrel::test_support::writeTextFile(target, "keep me");
  tavrel::test_support::writeTextFile(base + ".pull", "not a pipe");
  fs::create_symlink(target, base + ".lock");
  auto blocked = MakePipe(base);
  EXPECT_FALSE(blocked->Open(NamedPipe::Mode::Server));
  EXPECT_TRUE(Logged("Failed to create a FIFO: "));
  EXPECT_EQ(tavrel::test_support::readTextFile(base + ".pull"), "not a pipe");
  EXPECT_TRUE(fs::is_symlink(base + ".lock"));
  EXPECT_EQ(tavrel::test_support::readTextFile(target), "keep me");

  // Nor does a client read from a file that is not a FIFO.
  fs::remove(base + ".lock");
  tavrel::test_support::writeTextFile(base + ".push", "fake");
  auto client = MakePipe(base);
  EXPECT_FALSE(client->Open(NamedPipe::Mode::Client));
  EXPECT_TRUE(Logged("Failed to create read handle: not a pipe of this user"));
}

TEST_F(NamedPipeTest, PipesLiveOnlyInAFolderPrivateToTheUser) {
  const std::string fresh = (scratch.path() / "new-folder" / "Overlay").string();
  auto created = MakePipe(fresh);
  ASSERT_TRUE(created->Open(NamedPipe::Mode::Server));
  struct stat status {};
  ASSERT_EQ(::stat((scratch.path() / "new-folder").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  created->Close();

  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  auto server = MakePipe(base);
  EXPECT_FALSE(server->Open(NamedPipe::Mode::Server));
  auto client = MakePipe(base);
  EXPECT_FALSE(client->Open(NamedPipe::Mode::Client));
  EXPECT_TRUE(Logged("is not private to the user"));
  EXPECT_FALSE(Exists(base + ".pull"));
}

TEST_F(NamedPipeTest, SendingBeforeThePeerAttachedClosesThePipe) {
  auto server = MakePipe(base);
  ASSERT_TRUE(server->Open(NamedPipe::Mode::Server));
  server->RegisterAsDataProcessor(&manager);
  server->Send("early");
  manager.ProcessData();
  EXPECT_TRUE(Logged("Failed to create write handle: "));
  EXPECT_EQ(closedRecorder->closed, 1);
  EXPECT_FALSE(Exists(base + ".pull"));
  server->Send("late");
  server->SendOnce();
  EXPECT_TRUE(Logged("Failed to send data: invalid handle"));
}

TEST_F(NamedPipeTest, BrokenPipeSignalIsIgnoredOnlyWhileAPipeExistsAndOnlyInPlaceOfTheDefault) {
  struct sigaction current {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &current), 0);
  ASSERT_EQ(current.sa_handler, SIG_DFL);
  {
    auto pipe = MakePipe(base);
    ::sigaction(SIGPIPE, nullptr, &current);
    EXPECT_NE(current.sa_handler, SIG_DFL);
    EXPECT_NE(current.sa_handler, SIG_IGN);
  }
  ::sigaction(SIGPIPE, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);

  struct sigaction custom {};
  custom.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &custom, nullptr);
  {
    auto pipe = MakePipe(base);
    ::sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
  }
  ::sigaction(SIGPIPE, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
  custom.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &custom, nullptr);
}

}  // namespace
}  // namespace zarn
