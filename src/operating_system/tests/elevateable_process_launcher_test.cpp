#include "operating_system/elevateable_process_launcher.h"

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "operating_system/system_service.h"
#include "problem_reporter/problem_reporter.h"
#include "process_launching/process_error.h"
#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::operating_system {
namespace {

using problem_reporter::legacy::LegacyReport;
using problem_reporter::legacy::ProblemReporter;
using process_launching::ElevationMode;
using process_launching::Pid;
using process_launching::ProcessInfo;
using process_launching::StartInfo;

void startLogger() {
  static const bool started = [] {
    service_library::Logger::Start("OperatingSystemTests", (test_support::temporaryRoot() / "os.log").string(), "0",
                                   "0", {}, 8, 1, 1, service_library::ConsoleChannelStream::NoConsole, false);
    return true;
  }();
  (void)started;
}

bool logged(const std::string& text) {
  return service_library::Logger::GetRecentLogs().find(text) != std::string::npos;
}

class RecordingTransport : public problem_reporter::legacy::LegacyReportTransport {
public:
  void post(const LegacyReport& report) override { reports.push_back(report); }
  std::vector<LegacyReport> reports;
};

// Describes the processes it is asked about as the client itself can see them.
class LocalElevator : public ProcessElevator {
public:
  bool fillProcessesInformation(const std::vector<Pid>& pids, std::vector<ProcessInfo>& infos) override {
    asked = pids;
    for (auto& info : process_launching::internals::processInformation(pids)) infos.push_back(info);
    for (auto& info : extra) infos.push_back(info);
    return true;
  }
  std::vector<Pid> asked;
  std::vector<ProcessInfo> extra;
};

ProcessElevatorFactory localFactory() {
  return ProcessElevatorFactory([] { return std::make_unique<LocalElevator>(); });
}

StartInfo elevated(const std::string& command, std::vector<std::string> arguments) {
  StartInfo info;
  info.command = command;
  info.arguments = process_launching::toProcessArguments(arguments);
  info.elevationMode = ElevationMode::Elevate;
  info.bringToFront = false;
  return info;
}

TEST(ElevateableProcessLauncher, ElevationIsServedByANormalStart) {
  startLogger();
  ElevateableProcessLauncher launcher(localFactory());
  const auto result = launcher.launchProcess(elevated("/bin/sh", {"-c", "exit 0"}));
  EXPECT_TRUE(result.elevated);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(logged("Launching process. Command: /bin/sh"));
  EXPECT_TRUE(logged("The macOS platform does not support launching elevated processes."));
}

TEST(ElevateableProcessLauncher, AFailedElevatedStartIsReportedAndTriedOnceMore) {
  startLogger();
  auto transport = std::make_shared<RecordingTransport>();
  ProblemReporter::Instance().setEnabled(true);
  ProblemReporter::Instance().setTransport(transport);

  ElevateableProcessLauncher launcher(localFactory());
  int failures = 0;
  QObject::connect(&launcher, &ElevateableProcessLauncher::processFailed,
                   [&failures](const StartInfo&) { ++failures; });
  auto info = elevated("/nonexistent/setup", {"--silent"});
  info.arguments.emplace_back("--password=hunter2hunter2", true);
  info.initialDirectory = "/tmp";
  EXPECT_THROW(launcher.launchProcess(info), process_launching::ProcessError);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(logged("Failed to launch the process. Launching user process failed: "));

  ASSERT_EQ(transport->reports.size(), 1u);
  EXPECT_EQ(transport->reports[0].problemType, "Process-Require-Elevation-Failure");
  const auto text = transport->reports[0].message + transport->reports[0].preface;
  EXPECT_NE(text.find("/nonexistent/setup"), std::string::npos);
  EXPECT_NE(text.find("--silent"), std::string::npos);
  EXPECT_EQ(text.find("hunter2hunter2"), std::string::npos);
}

TEST(ElevateableProcessLauncher, AProgramThatRanAndFailedIsNotRunAgain) {
  startLogger();
  test_support::TemporaryFolder folder;
  const auto runs = folder.path() / "runs";
  ElevateableProcessLauncher launcher(localFactory());
  EXPECT_THROW(launcher.launchProcess(elevated("/bin/sh", {"-c", "echo run >> \"$0\"; exit 3", runs.string()})),
               process_launching::ProcessError);
  std::ifstream stream(runs);
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "run\n");
}

TEST(ElevateableProcessLauncher, AnEmptyElevatorFactoryIsRefused) {
  EXPECT_THROW(ProcessElevatorFactory(nullptr), error_handling::UndefinedBehaviorError);
}

TEST(ElevatorProcessListings, AsksTheElevatorAboutEveryProcessAndFiltersByFolder) {
  LocalElevator elevator;
  const auto all = processListings(elevator);
  EXPECT_NE(std::find(elevator.asked.begin(), elevator.asked.end(), getpid()), elevator.asked.end());
  EXPECT_NE(std::find_if(all.begin(), all.end(), [](const ProcessInfo& info) { return info.pid() == getpid(); }),
            all.end());

  elevator.extra = {ProcessInfo(900001, "/Applications/Game/Game", "", false),
                    ProcessInfo(900002, "/Applications/Game2/Game", "", false),
                    ProcessInfo(900003, "/Applications/Game/Contents/MacOS/Game", "", false)};
  std::vector<Pid> pids;
  for (const auto& info : processListings(elevator, "/Applications/Game")) pids.push_back(info.pid());
  EXPECT_EQ(pids, (std::vector<Pid>{900001, 900003}));
  EXPECT_TRUE(processListings(elevator, std::vector<std::string>{}).empty());
}

TEST(SystemService, NotAvailableOnThisPlatform) {
  const std::function<void()> calls[] = {
      [] { system_service::startServiceAsync("x"); },  [] { system_service::stopService("x", 1); },
      [] { system_service::isServiceRunning("x"); },   [] { system_service::installService("x", "a", "b", "c", 1); },
      [] { system_service::isServiceInstalled("x"); }, [] { system_service::deleteServiceNamed("x", 1); },
      [] { system_service::serviceInstallPath("x"); },
  };
  for (const auto& call : calls) {
    try {
      call();
      FAIL();
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "Not Implemented");
    }
  }
}

}  // namespace
}  // namespace tavrel::operating_system
