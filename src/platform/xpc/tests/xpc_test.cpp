#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/process_info/process_details.h"
#include "platform/xpc/authorization.h"
#include "platform/xpc/xpc.h"
#include "tests/support/temporary_root.h"

namespace tavrel::platform::xpc {
namespace {

using namespace std::chrono_literals;

class Xpc : public ::testing::Test {
protected:
  void SetUp() override { ::setenv("TAVREL_SYSTEM_DIR", root.string().c_str(), 1); }

  // Serves "echo" on a thread until the test ends.
  void serve(std::vector<std::string> requirement) {
    listener = std::make_unique<Listener>("com.example.echo", std::move(requirement));
    server = std::thread([this] {
      listener->run([this](const Request& request, const Reply& reply) {
        callerPid = request.callerPid;
        reply("[" + request.argumentsJson + "]");
      });
    });
    for (int attempt = 0; attempt < 200 && !std::filesystem::exists(serviceSocketPath("com.example.echo")); ++attempt)
      std::this_thread::sleep_for(5ms);
  }

  void TearDown() override {
    if (listener) listener->stop();
    if (server.joinable()) server.join();
  }

  test_support::TemporaryFolder root;
  std::unique_ptr<Listener> listener;
  std::thread server;
  std::atomic<pid_t> callerPid{0};
};

struct Outcome {
  std::promise<std::string> reply;
  std::promise<Error> error;
};

TEST_F(Xpc, AdmittedCallerGetsRepliesAndSeesInvalidation) {
  serve({process_details::executablePath(::getpid())});
  Connection connection("com.example.echo", Connection::privileged);
  std::promise<void> invalidated;
  connection.setInvalidationHandler([&] { invalidated.set_value(); });
  connection.resume();
  std::promise<std::string> reply;
  connection.send(
      "echo", "[1,\"two\"]", [&](const std::string& text) { reply.set_value(text); },
      [&](const Error& error) { reply.set_value("error " + error.description); });
  auto answer = reply.get_future();
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(answer.get(), "[[1,\"two\"]]");
  EXPECT_EQ(callerPid, ::getpid());
  listener->stop();
  EXPECT_EQ(invalidated.get_future().wait_for(5s), std::future_status::ready);
}

TEST_F(Xpc, RefusedCallerAndMissingServiceFailWithAnError) {
  serve({"/usr/bin/not-this-program"});
  for (const std::string service : {"com.example.echo", "com.example.nobody"}) {
    Connection connection(service, Connection::privileged);
    connection.resume();
    std::promise<int> code;
    connection.send(
        "echo", "[]", [&](const std::string&) { code.set_value(0); },
        [&](const Error& error) { code.set_value(error.code); });
    auto result = code.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready) << service;
    EXPECT_EQ(result.get(), 4099) << service;
  }
}

TEST_F(Xpc, RightsAreGrantedOnlyToIssuedAuthorizationsUnderAllow) {
  const auto authorization = authorization::create();
  ASSERT_TRUE(authorization);
  const std::string bytes(authorization->begin(), authorization->end());
  EXPECT_EQ(authorization::rightGet("com.example.open"), authorization::errAuthorizationDenied);
  EXPECT_EQ(authorization::check(bytes, "com.example.open"), authorization::errAuthorizationDenied);
  ASSERT_EQ(authorization::rightSet(*authorization, "com.example.open", "allow", "Open it."), 0);
  ASSERT_EQ(authorization::rightSet(*authorization, "com.example.admin", "authenticate-admin", "Ask."), 0);
  EXPECT_EQ(authorization::rightGet("com.example.open"), 0);
  EXPECT_EQ(authorization::check(bytes, "com.example.open"), 0);
  EXPECT_EQ(authorization::check(bytes, "com.example.admin"), authorization::errAuthorizationDenied);
  EXPECT_EQ(authorization::check(bytes.substr(1), "com.example.open"), authorization::paramErr);
  EXPECT_EQ(authorization::check(std::string(32, 'x'), "com.example.open"), authorization::errAuthorizationInvalidRef);
}

TEST_F(Xpc, BlessingCopiesToolVersionAndDescriptor) {
  const auto tool = root.path() / "bundle" / "com.example.helper";
  test_support::writeTextFile(tool, "#!/bin/sh\n");
  test_support::writeTextFile(tool.string() + ".version", "1.2.3\n");
  Error error;
  ASSERT_TRUE(blessService("com.example.helper", tool.string(), error)) << error.description;
  const std::string descriptor = test_support::readTextFile(launchDaemonDescriptorPath("com.example.helper"));
  const auto installed = root.path() / "PrivilegedHelperTools" / "com.example.helper";
  EXPECT_NE(descriptor.find("Program=" + installed.string() + "\n"), std::string::npos);
  EXPECT_EQ(toolVersion(installed.string()), "1.2.3");
  EXPECT_FALSE(blessService("com.example.other", (root.path() / "missing").string(), error));
  EXPECT_FALSE(toolVersion((root.path() / "missing").string()));
}

TEST_F(Xpc, MainQueueRunsPostedWorkInOrderOnItsThread) {
  auto& queue = MainQueue::instance();
  std::vector<int> order;
  queue.post([&] { order.push_back(1); });
  bool onQueue = false;
  queue.sync([&] {
    order.push_back(2);
    onQueue = queue.isCurrent();
    queue.sync([&] { order.push_back(3); });  // no deadlock from the queue itself
  });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(onQueue);
  EXPECT_FALSE(queue.isCurrent());
}

}  // namespace
}  // namespace tavrel::platform::xpc
