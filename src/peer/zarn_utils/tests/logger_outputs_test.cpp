#include <gtest/gtest.h>

#include "communication_service/zarn_utils/tests/fake_time_provider.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/tests/recording_logger_output.h"
#include "communication_service/zarn_utils/tests/udp_receiver.h"
#include "peer/zarn_utils/logging/logging_filter.h"
#include "peer/zarn_utils/logging/outputs/console_logger_output.h"
#include "peer/zarn_utils/logging/outputs/file_logger_output.h"
#include "peer/zarn_utils/logging/outputs/filtering_logger_output.h"
#include "peer/zarn_utils/logging/outputs/syslog_logger_output.h"
#include "tests/support/temporary_root.h"

namespace {

using tavrel::test_support::readTextFile;
using zarn::testing::RecordingLoggerOutput;
using zarn::testing::UdpReceiver;
using zarn_1_92_2::LogEntry;
using zarn_1_92_2::LogLevel;

const zarn_1_92_2::LoggingCoreDefinition kDefinition{"Game", "1.92.2", "host", "0a1b2c3d"};
using zarn::testing::kSecond;
constexpr std::uint64_t kStart = zarn::testing::kMay1st;

std::shared_ptr<const LogEntry> Entry(LogLevel level, const std::string& context, const std::string& message,
                                      std::uint64_t time = kStart, bool raw = false) {
  return std::make_shared<const LogEntry>(level, zarn::Time(time), "source", context, message, raw);
}

TEST(PeerConsoleOutput, WritesTheLevelByName) {
  zarn_1_92_2::ConsoleLoggerOutput mono(LogLevel::TRACE, false, false, false);
  ASSERT_TRUE(mono.Initialize());
  EXPECT_EQ(mono.GetSignature(), "ConsoleLoggerOutput:(TRACE,0,0,0)");
  ::testing::internal::CaptureStdout();
  mono.Log(Entry(LogLevel::INFO, "Scheduler", "started"), kDefinition);
  mono.Log(Entry(LogLevel::DEBUG, "Scheduler", "dump", kStart, true), kDefinition);
  mono.Log(Entry(static_cast<LogLevel>(7), "Scheduler", "odd"), kDefinition);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "2024-05-01T10:20:30+00:00 host Game: INFO [Scheduler] started\n"
            "2024-05-01T10:20:30+00:00 host Game: UNKNOWN [Scheduler] odd\n");

  zarn_1_92_2::ConsoleLoggerOutput coloured(LogLevel::TRACE, true, true, true);
  ASSERT_TRUE(coloured.Initialize());
  ::testing::internal::CaptureStderr();
  coloured.Log(Entry(LogLevel::ERROR, "LobbyTest", "x"), kDefinition);
  coloured.Log(Entry(LogLevel::DEBUG, "Scheduler", "raw", kStart, true), kDefinition);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\x1b[1;35m2024-05-01T10:20:30+00:00 host Game: \x1b[0;31mERROR\x1b[1;35m [\x1b[1;36mLobbyTest\x1b[1;35m] "
            "\x1b[1;36mx\x1b[0m\nraw");
}

TEST(PeerFileOutputs, RotatingFileKeepsTheGivenNumberOfOlderFiles) {
  tavrel::test_support::TemporaryFolder folder;
  const auto path = folder.path() / "peer.log";
  zarn_1_92_2::RotatingFileLoggerOutput rotating(LogLevel::INFO, path.string(), 100, 2);
  ASSERT_TRUE(rotating.Initialize());
  const std::string sixty(60, 'x');
  for (int line = 0; line < 6; ++line) rotating.Log(Entry(LogLevel::INFO, "C", sixty, kStart, true), kDefinition);
  EXPECT_EQ(readTextFile(path), "");
  EXPECT_EQ(readTextFile(path.string() + ".0"), sixty + sixty);
  EXPECT_EQ(readTextFile(path.string() + ".1"), sixty + sixty);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".2"));

  zarn_1_92_2::FileLoggerOutput file(LogLevel::INFO, (folder.path() / "plain.log").string(), false);
  ASSERT_TRUE(file.Initialize());
  file.Log(Entry(LogLevel::WARNING, "Lobby", "joined"), kDefinition);
  EXPECT_EQ(readTextFile(folder.path() / "plain.log"), "2024-05-01T10:20:30+00:00 host Game: WARNING [Lobby] joined\n");
}

TEST(PeerWrappingOutputs, FiltersPassChosenContextsBelowTheLevelAndDropNegativeMatches) {
  auto inner = std::make_shared<RecordingLoggerOutput>(LogLevel::WARNING);
  auto filter = std::make_shared<zarn_1_92_2::LoggingFilter>();
  filter->AddPositiveCriteria("Lobby", "");
  filter->AddNegativeCriteria("", ".*password.*");
  zarn_1_92_2::FilteringLoggerOutput filtering(inner, filter);
  EXPECT_EQ(filtering.GetLevel(), LogLevel::TRACE);
  filtering.Log(Entry(LogLevel::DEBUG, "Lobby", "lobby debug"), kDefinition);
  filtering.Log(Entry(LogLevel::DEBUG, "Http", "http debug"), kDefinition);
  filtering.Log(Entry(LogLevel::WARNING, "Http", "http warning"), kDefinition);
  filtering.Log(Entry(LogLevel::FATAL, "Lobby", "password=1"), kDefinition);
  EXPECT_EQ(inner->Messages(), (std::vector<std::string>{"lobby debug", "http warning"}));
  EXPECT_EQ(filtering.GetSignature(),
            "FilteringLoggerOutput:(positive:(classNameMatcher:(Lobby),messageContentMatcher:()),negative:("
            "classNameMatcher:(),messageContentMatcher:(.*password.*)),(RecordingLoggerOutput))");
}

TEST(PeerWrappingOutputs, ThrottlingBlocksPastTheStartLevelAndAnnouncesBothChanges) {
  auto inner = std::make_shared<RecordingLoggerOutput>(LogLevel::ERROR);
  auto rules = std::make_shared<std::vector<zarn_1_92_2::ThrottlingCheckerConfig>>();
  rules->emplace_back(zarn_1_92_2::TimeInterval(kSecond), 50, 45, false);
  rules->emplace_back(zarn_1_92_2::TimeInterval(kSecond), 50, 45, true);
  zarn_1_92_2::ThrottlingLoggerOutput throttling(inner, rules);
  for (int index = 0; index < 60; ++index) {
    throttling.Log(Entry(LogLevel::ERROR, "C", std::to_string(index), kStart + index * 1000), kDefinition);
  }
  // A second later the window has emptied: the next entry ends the blocking.
  throttling.Log(Entry(LogLevel::ERROR, "C", "later", kStart + 2 * kSecond), kDefinition);
  const auto entries = inner->Entries();
  std::vector<std::string> messages;
  for (const auto& entry : entries) messages.push_back(entry->message);
  ASSERT_EQ(messages.size(), 50u + 2 + 1 + 2);
  EXPECT_EQ(messages[49], "49");
  EXPECT_EQ(messages[50], "Start throttling logs");
  EXPECT_EQ(entries[50]->level, LogLevel::WARNING);
  EXPECT_EQ(entries[50]->contextName, "ThrottlingLoggerOutput");
  EXPECT_EQ(messages[51],
            "Dry run: change throttling logs state; checker=[windowSize=1 s, startThrottlingLevel=50, "
            "stopThrottlingLevel=45, blocking=1]");
  EXPECT_EQ(entries[51]->level, LogLevel::INFO);
  EXPECT_EQ(messages[52], "Stop throttling logs");
  EXPECT_EQ(messages[53], "later");
  EXPECT_EQ(messages[54],
            "Dry run: change throttling logs state; checker=[windowSize=1 s, startThrottlingLevel=50, "
            "stopThrottlingLevel=45, blocking=0]");
}

TEST(PeerSyslogOutput, SendsOneDatagramOfAtMost511Characters) {
  UdpReceiver receiver;
  zarn_1_92_2::RaknetSyslogLoggerOutput udp(LogLevel::INFO, "127.0.0.1", receiver.port());
  EXPECT_EQ(udp.GetSignature(), "RaknetSyslogLoggerOutput:(INFO,127.0.0.1," + std::to_string(receiver.port()) + ")");
  ASSERT_TRUE(udp.Initialize());
  udp.Log(Entry(LogLevel::DEBUG, "Net", "raw", kStart, true), kDefinition);
  udp.Log(Entry(LogLevel::ERROR, "Net", "x", kStart + 5), kDefinition);
  EXPECT_EQ(receiver.Receive(),
            "<131>1 2024-05-01T10:20:30.000005+00:00 host Game 0a1b2c3d tavrel1 - (1.92.2, source) [Net] x");
  udp.Log(Entry(static_cast<LogLevel>(7), "Net", std::string(1000, 'm')), kDefinition);
  const std::string cut = receiver.Receive();
  EXPECT_EQ(cut.size(), 511u);
  EXPECT_EQ(cut.substr(0, 5), "<128>");
  EXPECT_EQ(receiver.Receive(100), "") << "the raw record was not sent";
}

TEST(PeerSyslogOutput, AHostThatDoesNotResolveLeavesTheOutputSilent) {
  zarn_1_92_2::RaknetSyslogLoggerOutput udp(LogLevel::INFO, "", 514);
  EXPECT_TRUE(udp.Initialize());
  udp.Log(Entry(LogLevel::FATAL, "Net", "nowhere"), kDefinition);
}

}  // namespace
