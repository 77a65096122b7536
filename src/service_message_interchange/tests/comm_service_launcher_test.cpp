#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process_info/process_info.h"
#include "service_library/application_environment.h"
#include "service_message_interchange/comm_service_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::service_message_interchange {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CountingController : public service_library::ServiceController {
public:
  explicit CountingController(int& calls) : calls_(calls) {}
  bool startAsync() override { return ++calls_ > 0; }
  void stopAsync() override { ++calls_; }
  bool isRunning() override { return ++calls_ < 0; }
  bool install(const std::string&) override { return false; }
  bool isInstalled() const override { return false; }
  bool deleteService() override { return false; }
  std::string serviceName() const override { return "counting"; }

private:
  int& calls_;
};

TEST(CommServiceLauncher, ServiceOperationsGoToTheController) {
  int calls = 0;
  CommServiceLauncher launcher(std::make_unique<CountingController>(calls));
  EXPECT_TRUE(launcher.startAsService());
  EXPECT_FALSE(launcher.isRunning());
  launcher.stop();
  EXPECT_EQ(calls, 3);
}

TEST(CommServiceLauncher, StartsTheExecutableAsAProcessWhenItExists) {
  test_support::startTestLogger();
  int calls = 0;
  CommServiceLauncher launcher(std::make_unique<CountingController>(calls));
  const fs::path folder = service_library::ApplicationEnvironment::GetGlobalRedistributablePackagePath();
  const fs::path executable = folder / "TavrelCommunication";
  fs::remove(executable);
  test_support::LogCapture log;
  EXPECT_FALSE(launcher.startAsProcess());
  EXPECT_NE(log.lines().find("CommService executable '" + executable.string() + "' does not exist."),
            std::string::npos);

  fs::create_directories(folder);
  test_support::writeTextFile(executable, "#!/bin/sh\necho started > \"$PWD/started\"\n");
  fs::permissions(executable, fs::perms::owner_all);
  EXPECT_TRUE(launcher.startAsProcess());
  for (int attempt = 0; attempt < 500 && !fs::exists(folder / "started"); ++attempt) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(fs::exists(folder / "started"));
  fs::remove(executable);
}

}  // namespace
}  // namespace tavrel::service_message_interchange
