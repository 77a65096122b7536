#include "process_launching/process_launcher.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process_info/process_details.h"
#include "process_launching/front_bringer.h"
#include "process_launching/process_error.h"
#include "process_launching/process_launcher_impl.h"
#include "process_launching/tests/child.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::process_launching {
namespace {

using namespace std::chrono_literals;
using test_support::recentLogs;
using testing::spawnChild;
using testing::waitUntilCollected;
using testing::writeScript;

bool logged(const std::string& text) { return recentLogs().find(text) != std::string::npos; }

std::string readFile(const std::filesystem::path& file) {
  std::ifstream stream(file);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

StartInfo shell(const std::string& script) {
  StartInfo info;
  info.command = "/bin/sh";
  info.arguments = toProcessArguments({"-c", script});
  info.bringToFront = false;
  return info;
}

// Records the signals in the order they arrive.
class Recorder {
public:
  explicit Recorder(ProcessLauncher& launcher) {
    QObject::connect(&launcher, &ProcessLauncher::processLaunched, [this](const LaunchedInfo& info) {
      const std::lock_guard lock(mutex_);
      events_ += "launched ";
      pid_ = info.pid;
    });
    QObject::connect(&launcher, &ProcessLauncher::processTerminated, [this](const LaunchedInfo& info) {
      const std::lock_guard lock(mutex_);
      events_ += "terminated(" + std::to_string(info.exitCode) + ") ";
    });
    QObject::connect(&launcher, &ProcessLauncher::processFailed, [this](const StartInfo&) {
      const std::lock_guard lock(mutex_);
      events_ += "failed ";
    });
  }
  std::string events() const {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  Pid pid() const {
    const std::lock_guard lock(mutex_);
    return pid_;
  }

private:
  mutable std::mutex mutex_;
  std::string events_;
  Pid pid_ = 0;
};

TEST(ProcessLauncher, SuccessfulLaunchAnnouncesLaunchAndEnd) {
  ProcessLauncher launcher;
  Recorder recorder(launcher);
  const auto result = launcher.launchProcess(shell("exit 0"));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_GT(result.pid, 0);
  EXPECT_FALSE(result.elevated);
  EXPECT_EQ(recorder.events(), "launched terminated(0) ");
  EXPECT_TRUE(logged("Process finished successfully with exit code 0."));

  launcher.killProcess();  // idle: nothing to kill
  EXPECT_TRUE(logged("Did not kill process PID, 0, as it's not running."));
}

TEST(ProcessLauncher, ExitCodesAreJudgedBySuccessRanges) {
  ProcessLauncher launcher;
  Recorder recorder(launcher);
  try {
    launcher.launchProcess(shell("exit 1"));
    FAIL() << "exit code 1 accepted";
  } catch (const ProcessError& error) {
    EXPECT_EQ(error.exitCode(), 1);
    EXPECT_NE(error.message().find("The execution of '/bin/sh' exited with a failure code. The exit code was expected "
                                   "to be Zero."),
              std::string::npos);
  }
  EXPECT_EQ(recorder.events(), "launched failed ");

  auto any = shell("exit 5");
  any.successRanges = SuccessRanges::LessThanZero | SuccessRanges::Zero | SuccessRanges::GreaterThanZero;
  EXPECT_EQ(launcher.launchProcess(any).exitCode, 5);
  auto none = shell("exit 0");
  none.successRanges = SuccessRanges::None;
  EXPECT_THROW(launcher.launchProcess(none), ProcessError);
}

TEST(ProcessLauncher, ArgumentsReachTheProgramUnreadByAShell) {
  test_support::TemporaryFolder folder;
  const auto tool = folder.path() / "we\"ird $(dir) `x`" / "print args";
  writeScript(tool, "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt");
  const auto work = folder.path() / "work";
  std::filesystem::create_directories(work);

  StartInfo info;
  info.command = tool.string();
  info.initialDirectory = work.string();
  info.bringToFront = false;
  info.arguments = {
      {"two words", false}, {"$(touch injected); touch injected2", false}, {"secret-token", true}, {"", false}};
  ProcessLauncher launcher;
  EXPECT_EQ(launcher.launchProcess(info).exitCode, 0);

  EXPECT_EQ(readFile(work / "args.txt"), "[two words]\n[$(touch injected); touch injected2]\n[secret-token]\n[]\n");
  EXPECT_FALSE(std::filesystem::exists(work / "injected"));
  EXPECT_FALSE(std::filesystem::exists(work / "injected2"));
  EXPECT_FALSE(logged("secret-token"));
}

TEST(ProcessLauncher, ComposedLaunchLineIsForLogsOnly) {
  EXPECT_EQ(internal::composeLaunchArgument("/a \"b\" $c `d` \\e", {}), "\"/a \\\"b\\\" \\$c \\`d\\` \\\\e\" ");
  EXPECT_EQ(internal::composeLaunchArgument("/run", {{"--x", false}, {"password1234", true}}), "\"/run\" --x pa...34");
}

TEST(ProcessLauncher, AMissingProgramFailsTheLaunch) {
  ProcessLauncher launcher;
  Recorder recorder(launcher);
  StartInfo info;
  info.command = "/nonexistent/program";
  try {
    launcher.launchProcess(info);
    FAIL();
  } catch (const ProcessError& error) {
    EXPECT_TRUE(error.message().starts_with("Launching user process failed: ")) << error.message();
  }
  EXPECT_EQ(recorder.events(), "failed ");
}

TEST(ProcessLauncher, RequestedElevationStartsNormally) {
  ProcessLauncher launcher;
  auto info = shell("exit 0");
  info.elevationMode = ElevationMode::Elevate;
  const auto result = launcher.launchProcess(info);
  EXPECT_TRUE(result.elevated);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(logged("The macOS platform does not support launching elevated processes."));
}

TEST(ProcessLauncher, ChildrenNobodyWaitsForAreCollectedAndOthersAreLeftAlone) {
  const pid_t stranger = spawnChild({"/bin/sh", "-c", "exit 9"});
  ProcessLauncher launcher;
  auto info = shell("sleep 0.2; exit 4");
  info.awaitExit = false;
  const auto started = std::chrono::steady_clock::now();
  const auto result = launcher.launchProcess(info);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 150ms);
  EXPECT_EQ(result.exitCode, 0);

  EXPECT_TRUE(waitUntilCollected(result.pid, 5));
  EXPECT_TRUE(waitFor([&] {
    return logged("Received exit signal from child process ID '" + std::to_string(result.pid) +
                  "' with exit status 4.");
  }));
  int status = 0;
  ASSERT_EQ(waitpid(stranger, &status, 0), stranger);
  EXPECT_EQ(WEXITSTATUS(status), 9);
}

TEST(ProcessLauncher, DestroyingOneLauncherKeepsOthersCollecting) {
  auto first = std::make_unique<ProcessLauncher>();
  auto info = shell("exit 0");
  info.awaitExit = false;
  first->launchProcess(info);
  first.reset();

  ProcessLauncher second;
  info = shell("sleep 0.1; exit 0");
  info.awaitExit = false;
  const auto pid = second.launchProcess(info).pid;
  struct sigaction current {};
  sigaction(SIGCHLD, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
  EXPECT_TRUE(waitUntilCollected(pid, 5));
}

TEST(ProcessLauncher, KillEndsAProcessThatIsNoApplication) {
  ProcessLauncher launcher;
  Recorder recorder(launcher);
  auto info = shell("exec sleep 30");
  launcher.launchProcessAsync(info);
  ASSERT_TRUE(waitFor([&] { return recorder.pid() != 0; }));
  const Pid pid = recorder.pid();

  launcher.killProcess();
  EXPECT_FALSE(platform::process_details::isAlive(pid));
  EXPECT_TRUE(waitFor([&] { return recorder.events() == "launched failed "; }));
  EXPECT_TRUE(waitUntilCollected(pid, 5));
  EXPECT_TRUE(logged("Process PID " + std::to_string(pid) + " terminated due to signal: 9"));
}

TEST(ProcessLauncher, OneAsynchronousLaunchAtATime) {
  ProcessLauncher launcher;
  Recorder recorder(launcher);
  launcher.launchProcessAsync(shell("sleep 0.3"));
  EXPECT_THROW(launcher.launchProcessAsync(shell("exit 0")), ProcessError);
  ASSERT_TRUE(waitFor([&] { return recorder.events() == "launched terminated(0) "; }));
  EXPECT_TRUE(waitFor([&] {
    try {
      launcher.launchProcessAsync(shell("exit 0"));
      return true;
    } catch (const ProcessError&) {
      return false;
    }
  }));
}

TEST(ProcessLauncher, DestroyingALauncherDoesNotWaitForItsProgram) {
  auto launcher = std::make_unique<ProcessLauncher>();
  Recorder recorder(*launcher);
  launcher->launchProcessAsync(shell("exec sleep 30"));
  ASSERT_TRUE(waitFor([&] { return recorder.pid() != 0; }));
  const Pid pid = recorder.pid();

  const auto started = std::chrono::steady_clock::now();
  auto destroyed = std::async(std::launch::async, [&launcher] { launcher.reset(); });
  ASSERT_EQ(destroyed.wait_for(2s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(recorder.events(), "launched ");  // a launcher going away announces no failure

  EXPECT_TRUE(platform::process_details::isAlive(pid));
  kill(pid, SIGKILL);
  EXPECT_TRUE(waitUntilCollected(pid, 5));  // collected although nobody waits for it any more
}

TEST(ProcessLauncher, ABundleStartsItsExecutableAndIsAskedToEnd) {
  test_support::TemporaryFolder folder;
  const auto bundle = folder.path() / "Game.app";
  std::filesystem::create_directories(bundle / "Contents" / "MacOS");
  std::ofstream(bundle / "Contents" / "Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleExecutable</key><string>Game</string></dict></plist>\n";
  const auto marker = folder.path() / "cwd.txt";
  writeScript(bundle / "Contents" / "MacOS" / "Game",
              "pwd > '" + marker.string() + "'\ntrap '' TERM\nwhile :; do sleep 0.05; done");

  ProcessLauncher launcher;
  Recorder recorder(launcher);
  StartInfo info;
  info.command = bundle.string();
  info.initialDirectory = folder.path().string();
  info.bringToFront = false;
  launcher.launchProcessAsync(info);
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(marker) && !readFile(marker).empty(); }));
  EXPECT_EQ(readFile(marker), std::filesystem::current_path().string() + "\n");

  try {
    launcher.killProcess();
    FAIL() << "a program that ignores the request was reported as ended";
  } catch (const ProcessError& error) {
    EXPECT_NE(error.message().find("The waiting timeout was triggered."), std::string::npos);
  }
  kill(recorder.pid(), SIGKILL);
  EXPECT_TRUE(waitFor([&] { return recorder.events() == "launched failed "; }));
}

TEST(BringProcessToFront, NothingHappensWhenTheClientIsNoApplication) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const std::vector<std::string> environment{"DISPLAY=:3"};
  const pid_t child = spawnChild({"/bin/sleep", "5"}, &environment);
  std::atomic<bool> stop{false};
  const auto started = std::chrono::steady_clock::now();
  internal::bringProcessToFront(child, 2s, stop);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);

  setenv("DISPLAY", ":3", 1);
  internal::bringProcessToFront(child, 2s, stop);  // an application: found at once
  const std::vector<std::string> noDisplay{"PATH=/bin"};
  const pid_t service = spawnChild({"/bin/sleep", "5"}, &noDisplay);
  internal::bringProcessToFront(service, 300ms, stop);
  EXPECT_FALSE(logged("Could not focus on launched process " + std::to_string(child) + "."));
  EXPECT_TRUE(logged("Could not focus on launched process " + std::to_string(service) + "."));

  testing::stopChild(child);
  testing::stopChild(service);
  if (display != nullptr)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace
}  // namespace tavrel::process_launching
