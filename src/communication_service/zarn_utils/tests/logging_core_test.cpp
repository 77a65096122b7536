#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/logging/logging_core.h"
#include "communication_service/zarn_utils/platform/system_info.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/tests/recording_logger_output.h"
#include "communication_service/zarn_utils/threading/thread.h"

namespace {

using zarn::ContextLogger;
using zarn::LoggingCore;
using zarn::LogLevel;
using zarn::testing::RecordingLoggerOutput;

class LoggingCoreTest : public ::testing::Test {
protected:
  std::shared_ptr<LoggingCore> MakeCore(std::size_t maxQueued = zarn::kDefaultMaxQueuedLogEntries) {
    auto core = std::make_shared<LoggingCore>(threads_, "app", "1.0", std::make_shared<zarn::Random>(), "host",
                                              "0a1b2c3d", maxQueued);
    core->SetTimeProvider(&clock_);
    return core;
  }

  std::shared_ptr<RecordingLoggerOutput> Output(LogLevel level, std::shared_ptr<zarn::LoggingFilter> filter = nullptr) {
    return std::make_shared<RecordingLoggerOutput>(level, std::move(filter));
  }

  zarn::threading::DefaultThreadFactory threads_;
  zarn::testing::ManualTimeProvider clock_{1714558830500000};
};

TEST_F(LoggingCoreTest, DefinitionDefaultsToTheHostNameAndADrawnInstanceId) {
  LoggingCore core(threads_, "app", "1.0", std::make_shared<zarn::Random>());
  EXPECT_EQ(core.GetDefinition().appName, "app");
  EXPECT_EQ(core.GetDefinition().appVersion, "1.0");
  EXPECT_EQ(core.GetDefinition().hostname, zarn::SystemInfo::GetHostname());
  const auto& id = core.GetDefinition().instanceId;
  ASSERT_EQ(id.size(), 8u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(LoggingCoreTest, EntriesReachOutputsWhoseLevelAdmitsThem) {
  auto core = MakeCore();
  auto warning = Output(LogLevel::WARNING);
  auto debug = Output(LogLevel::DEBUG);
  core->ConfigureOutputs({warning, debug});
  auto root = std::make_shared<zarn::LoggerRoot>(core, "r");
  ContextLogger logger("Scheduler", root);
  EXPECT_TRUE(logger.ShouldLog(LogLevel::DEBUG));
  EXPECT_FALSE(logger.ShouldLog(LogLevel::TRACE));

  logger.Info("started");
  logger.Raw("raw");
  logger.Error("failed %d", 2);
  const auto debugEntries = debug->WaitFor(4);
  const auto warningEntries = warning->WaitFor(1);
  ASSERT_EQ(debugEntries.size(), 4u);
  ASSERT_EQ(warningEntries.size(), 1u);
  EXPECT_EQ(warningEntries[0]->message, "failed 2");

  const auto& started = *debugEntries[0];
  EXPECT_EQ(started.level, LogLevel::INFO);
  EXPECT_EQ(started.rootName, "r");
  EXPECT_EQ(started.contextName, "Scheduler");
  EXPECT_EQ(started.timeText, "2024-05-01T10:20:30.500000+00:00");
  EXPECT_FALSE(started.raw);
  EXPECT_TRUE(debugEntries[1]->raw);
  EXPECT_EQ(debugEntries[1]->level, LogLevel::DEBUG);
  EXPECT_EQ(debugEntries[1]->rootName, "");
  EXPECT_EQ(debug->LastDefinition().instanceId, "0a1b2c3d");
}

TEST_F(LoggingCoreTest, LowestLevelsFollowOutputsAndFilters) {
  auto core = MakeCore();
  auto root = std::make_shared<zarn::LoggerRoot>(core, "r");
  ContextLogger http("HttpClient", root);
  ContextLogger scheduler("Scheduler", root);
  EXPECT_FALSE(http.ShouldLog(LogLevel::ERROR)) << "with no outputs only FATAL is produced";
  EXPECT_TRUE(http.ShouldLog(LogLevel::FATAL));

  auto filter = std::make_shared<zarn::LoggingFilter>();
  filter->AddPositiveCriteria("Http.*", "");
  filter->AddNegativeCriteria("Scheduler", "");
  filter->AddNegativeCriteria("HttpClient", "noisy.*");
  core->ConfigureOutputs({Output(LogLevel::WARNING, filter), Output(LogLevel::INFO)});
  EXPECT_TRUE(http.ShouldLog(LogLevel::TRACE)) << "a negative criterion with a message leaves levels alone";
  EXPECT_FALSE(scheduler.ShouldLog(LogLevel::FATAL));
  EXPECT_EQ(core->CalculateLogLevelForClassName("Other"), LogLevel::INFO);

  auto both = std::make_shared<zarn::LoggingFilter>();
  both->AddPositiveCriteria("Http.*", "");
  both->AddNegativeCriteria("Http.*", "");
  core->ConfigureOutputs({Output(LogLevel::INFO, both)});
  EXPECT_FALSE(http.ShouldLog(LogLevel::FATAL)) << "silencing wins over a positive match";
  ContextLogger late("HttpServer", root);
  EXPECT_FALSE(late.ShouldLog(LogLevel::FATAL)) << "a new logger takes the current level at registration";

  core->ReleaseAllOutputs();
  EXPECT_TRUE(scheduler.ShouldLog(LogLevel::FATAL));
  EXPECT_FALSE(scheduler.ShouldLog(LogLevel::ERROR));
}

TEST_F(LoggingCoreTest, OrderIsKeptAndQueuedEntriesAreDeliveredAtDestruction) {
  auto output = Output(LogLevel::TRACE);
  {
    auto core = MakeCore();
    core->ConfigureOutputs({output});
    ContextLogger logger("Order", std::make_shared<zarn::LoggerRoot>(core, "r"));
    for (int i = 0; i < 500; ++i) logger.Info("%d", i);
  }
  const auto messages = output->Messages();
  ASSERT_EQ(messages.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(messages[i], std::to_string(i));
}

TEST_F(LoggingCoreTest, InvalidUtf8IsRepairedBeforeAnyOutputSeesIt) {
  auto output = Output(LogLevel::TRACE);
  auto core = MakeCore();
  core->ConfigureOutputs({output});
  ContextLogger logger("Bytes", std::make_shared<zarn::LoggerRoot>(core, "r"));
  logger.Info(
      "a\xff"
      "b");
  EXPECT_EQ(output->WaitFor(1).at(0)->message,
            "a\xef\xbf\xbd"
            "b");
}

TEST_F(LoggingCoreTest, RootsOutliveTheCoreHarmlessly) {
  auto core = MakeCore();
  auto root = std::make_shared<zarn::LoggerRoot>(core, "r");
  auto logger = std::make_unique<ContextLogger>("Survivor", root);
  core.reset();
  logger->SetLowestLogLevel(LogLevel::TRACE);
  logger->Info("nobody listens");
  logger->Raw("nor here");
  EXPECT_NE(root->CreateScopedCopy("s"), nullptr);
  logger.reset();
}

TEST_F(LoggingCoreTest, RootNamesAndScopesPrefixMessages) {
  auto output = Output(LogLevel::TRACE);
  auto core = MakeCore();
  core->ConfigureOutputs({output});
  auto name = std::make_shared<zarn::ZarnStringProvider>("undefined");
  auto root = std::make_shared<zarn::LoggerRoot>(core, name);
  auto scopedA = root->CreateScopedCopy("A");
  auto scopedB = scopedA->CreateScopedCopy("B");
  ContextLogger plain("Ctx", root);
  ContextLogger inA("Ctx", scopedA);
  ContextLogger inB("Ctx", scopedB);
  plain.Info("one");
  name->Set("game-42");
  inA.Info("two");
  inB.Info("three");
  inB.Raw("raw\n");
  scopedB->SetScopeName("C");
  inB.Info("four");
  const auto entries = output->WaitFor(5);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0]->rootName, "undefined");
  EXPECT_EQ(entries[0]->message, "one");
  EXPECT_EQ(entries[1]->rootName, "game-42");
  EXPECT_EQ(entries[1]->message, "[A] two");
  EXPECT_EQ(entries[2]->message, "[B] three");
  EXPECT_EQ(entries[3]->message, "raw\n");
  EXPECT_EQ(entries[4]->message, "[C] four");
}

TEST_F(LoggingCoreTest, FloodDropsTheOldestEntriesAndSaysHowMany) {
  auto output = Output(LogLevel::TRACE);
  auto core = MakeCore(10);
  core->ConfigureOutputs({output});
  ContextLogger logger("Flood", std::make_shared<zarn::LoggerRoot>(core, "r"));
  output->Hold();
  logger.Info("first");
  output->WaitUntilHeld();
  for (int i = 0; i < 100; ++i) logger.Info("line %d", i);
  output->Release();
  core.reset();
  const auto messages = output->Messages();
  ASSERT_EQ(messages.size(), 12u);
  EXPECT_EQ(messages[0], "first");
  EXPECT_EQ(messages[1], "Dropped 90 log entries: the log queue was full");
  EXPECT_EQ(output->Entries()[1]->level, LogLevel::WARNING);
  EXPECT_EQ(messages[2], "line 90") << "the newest ten survive";
  EXPECT_EQ(messages[11], "line 99");
}

}  // namespace
