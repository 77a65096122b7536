#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "communication_service/zarn_utils/tests/recording_logger_output.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/logging/logging_core.h"
#include "peer/zarn_utils/logging/logging_filter.h"
#include "peer/zarn_utils/logging/outputs/caching_logger_output.h"
#include "peer/zarn_utils/platform/platform.h"
#include "peer/zarn_utils/random.h"

namespace {

using zarn::testing::RecordingLoggerOutput;
using zarn_1_92_2::LogLevel;

class PeerLoggingTest : public ::testing::Test {
protected:
  std::shared_ptr<zarn_1_92_2::LoggingCore> MakeCore(const std::string& instanceId = {}) {
    return std::make_shared<zarn_1_92_2::LoggingCore>("TavrelPeer", "1.92.2", std::make_shared<zarn_1_92_2::Random>(),
                                                      "host", instanceId);
  }

  std::shared_ptr<RecordingLoggerOutput> output = std::make_shared<RecordingLoggerOutput>(LogLevel::TRACE);
};

TEST_F(PeerLoggingTest, ErrorLinesEndWithTheDescriptionButFatalLinesStartWithIt) {
  auto core = MakeCore("00000001");
  core->ConfigureOutputs({output});
  auto root = std::make_shared<zarn_1_92_2::LoggerRoot>(core, "game");
  zarn_1_92_2::ContextLogger logger("Lobby", root);
  const zarn_1_92_2::InvalidStateError error("100%% %s", "busy");
  logger.Warning(error, "join %d", 7);
  logger.Error(error, "leave");
  logger.Fatal(error, "lost %s", "lobby");
  logger.Info("plain %d%%", 5);
  core.reset();
  EXPECT_EQ(output->Messages(), (std::vector<std::string>{
                                    "join 7: error=Zarn Error: InvalidStateError: 100% busy",
                                    "leave: error=Zarn Error: InvalidStateError: 100% busy",
                                    "Zarn Error: InvalidStateError: 100% busy; lost lobby",
                                    "plain 5%",
                                }));
}

TEST_F(PeerLoggingTest, LinesWithAnErrorAreCutAt4095Characters) {
  auto core = MakeCore("00000001");
  core->ConfigureOutputs({output});
  zarn_1_92_2::ContextLogger logger("Lobby", std::make_shared<zarn_1_92_2::LoggerRoot>(core, "game"));
  const std::runtime_error error(std::string(3000, 'e'));
  logger.Error(error, "%s", std::string(3000, 'm').c_str());
  logger.Fatal(error, "%s", std::string(3000, 'm').c_str());
  core.reset();
  const auto messages = output->Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].size(), 4095u);
  EXPECT_EQ(messages[0].substr(0, 3000), std::string(3000, 'm'));
  EXPECT_EQ(messages[1].size(), 4095u);
  EXPECT_EQ(messages[1].substr(0, 16), "Std Error: eeeee");
}

TEST_F(PeerLoggingTest, CoreStampsItsIdentityWithARandomInstanceId) {
  auto core = MakeCore();
  const auto& definition = core->GetDefinition();
  EXPECT_EQ(definition.appName, "TavrelPeer");
  EXPECT_EQ(definition.appVersion, "1.92.2");
  EXPECT_EQ(definition.hostname, "host");
  ASSERT_EQ(definition.instanceId.size(), 8u);
  EXPECT_EQ(definition.instanceId.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(MakeCore("000000ff")->GetDefinition().instanceId, "000000ff");
  auto systemHost =
      std::make_shared<zarn_1_92_2::LoggingCore>("A", "1", std::make_shared<zarn_1_92_2::Random>(), "", "1");
  EXPECT_EQ(systemHost->GetDefinition().hostname, zarn_1_92_2::SystemInfo::GetHostname());
}

TEST_F(PeerLoggingTest, LoggersGetTheLowestLevelThatAnOutputOrFilterStillWants) {
  auto core = MakeCore("1");
  auto root = std::make_shared<zarn_1_92_2::LoggerRoot>(core, "game");
  zarn_1_92_2::ContextLogger quiet("Quiet", root);
  zarn_1_92_2::ContextLogger chosen("Chosen", root);
  // Before the first configuration, as after configuring no outputs: FATAL only.
  EXPECT_TRUE(quiet.ShouldLog(LogLevel::FATAL));
  EXPECT_FALSE(quiet.ShouldLog(LogLevel::ERROR));
  core->ConfigureOutputs({output, std::make_shared<RecordingLoggerOutput>(LogLevel::INFO)});
  EXPECT_TRUE(quiet.ShouldLog(LogLevel::TRACE));
  core->ConfigureOutputs({});
  EXPECT_FALSE(quiet.ShouldLog(LogLevel::ERROR));
  auto filter = std::make_shared<zarn_1_92_2::LoggingFilter>();
  filter->AddPositiveCriteria("Chosen", "");
  filter->AddNegativeCriteria("Quiet", "");
  core->ConfigureOutputs({std::make_shared<RecordingLoggerOutput>(LogLevel::ERROR, filter)});
  EXPECT_TRUE(chosen.ShouldLog(LogLevel::TRACE));
  EXPECT_FALSE(quiet.ShouldLog(LogLevel::FATAL));
  quiet.Log(LogLevel::FATAL, "always reaches the core");
}

TEST_F(PeerLoggingTest, ScopedRootsPrefixOnlyTheirOwnScope) {
  auto core = MakeCore("1");
  core->ConfigureOutputs({output});
  auto root = std::make_shared<zarn_1_92_2::LoggerRoot>(core, "game");
  auto outer = root->CreateScopedCopy("outer");
  auto inner = outer->CreateScopedCopy("inner");
  zarn_1_92_2::ContextLogger logger("Lobby", inner);
  logger.Info("x");
  zarn_1_92_2::ContextLogger raw("Dump", root);
  raw.Raw("bytes");
  core.reset();
  const auto entries = output->Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]->message, "[inner] x");
  EXPECT_EQ(entries[0]->rootName, "game");
  EXPECT_TRUE(entries[1]->raw && entries[2]->raw);
  EXPECT_EQ(entries[1]->message + entries[2]->message, "bytes\n");
  logger.Info("after the core is gone: nothing happens");
}

TEST_F(PeerLoggingTest, CachingOutputWritesFromItsWorkerAndFlushesOnlyWhenAsked) {
  auto entry =
      std::make_shared<const zarn_1_92_2::LogEntry>(LogLevel::INFO, zarn::Time(1), "game", "Lobby", "m", false);
  const zarn_1_92_2::LoggingCoreDefinition definition{"TavrelPeer", "1.92.2", "host", "1"};
  for (const bool flush : {true, false}) {
    auto inner = std::make_shared<RecordingLoggerOutput>(LogLevel::DEBUG);
    {
      zarn_1_92_2::CachingLoggerOutput cached(inner, flush, 0, 10);
      EXPECT_EQ(cached.GetSignature(),
                std::string("CachingLoggerOutput:(") + (flush ? "1" : "0") + ",0,10,(RecordingLoggerOutput))");
      EXPECT_EQ(cached.GetLevel(), LogLevel::DEBUG);
      ASSERT_TRUE(cached.Initialize());
      for (int index = 0; index < 3; ++index) cached.Log(entry, definition);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_TRUE(inner->Entries().empty()) << "fewer than the wake threshold wait";
    }
    EXPECT_EQ(inner->Entries().size(), flush ? 3u : 0u);
  }
  auto inner = std::make_shared<RecordingLoggerOutput>();
  zarn_1_92_2::CachingLoggerOutput cached(inner, false, 0, 0);
  ASSERT_TRUE(cached.Initialize());
  cached.Log(entry, definition);
  EXPECT_EQ(inner->WaitFor(1).size(), 1u);
  EXPECT_EQ(inner->LastDefinition().instanceId, "1");
}

}  // namespace
