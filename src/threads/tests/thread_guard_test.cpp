#include "threads/thread_guard.h"

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::threads {
namespace {

using service_library::Logger;
using testing::HasSubstr;

std::string idText(std::thread::id id) {
  std::ostringstream text;
  text << id;
  return text.str();
}

TEST(ThreadGuard, BindsToTheFirstCallerAndRefusesOthers) {
  test_support::TemporaryFolder folder;
  Logger::ChangeLogFile("Guard", folder.string() + "/guard.log", "1.0", "today", {}, 6, 1, 1,
                        service_library::ConsoleChannelStream::NoConsole, false);
  ThreadGuard guard;
  std::thread::id owner;
  std::thread first([&] {
    owner = std::this_thread::get_id();
    guard.verifyThread("first");
    guard.verifyThread("again");
  });
  first.join();

  const std::string expected =
      "Not thread safe call 'Registry::add' was made from different thread than it was "
      "initially assigned to (TID " +
      idText(owner) + ").";
  try {
    guard.verifyThread("Registry::add");
    FAIL() << "the call from another thread was accepted";
  } catch (const error_handling::UndefinedBehaviorError& error) {
    EXPECT_EQ(error.message(), expected);
  }
  EXPECT_THAT(Logger::GetRecentLogs(), HasSubstr(expected));
  // The guard stays bound to its first owner.
  EXPECT_THROW(guard.verifyThread("Registry::add"), error_handling::UndefinedBehaviorError);
}

TEST(ThreadGuard, TwoThreadsRacingOnAFreshGuardGiveExactlyOneOwner) {
  for (int round = 0; round < 50; ++round) {
    ThreadGuard guard;
    std::atomic<bool> go{false};
    std::atomic<int> refused{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i) {
      callers.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        try {
          guard.verifyThread("race");
        } catch (const error_handling::UndefinedBehaviorError&) {
          ++refused;
        }
      });
    }
    go = true;
    for (auto& caller : callers) caller.join();
    ASSERT_EQ(refused.load(), 1) << "round " << round;
  }
}

TEST(ThreadGuard, GuardedValueBelongsToTheThreadThatBuiltIt) {
  ThreadGuarded<std::vector<int>> values({1, 2});
  values.access("add").push_back(3);
  EXPECT_EQ(values.access("read").size(), 3u);
  std::thread other([&] { EXPECT_THROW(values.access("other"), error_handling::UndefinedBehaviorError); });
  other.join();
}

}  // namespace
}  // namespace tavrel::threads
