#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/tests/udp_receiver.h"
#include "peer/zarn_utils/configuration/config_reader.h"
#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/logging/logging_config.h"
#include "peer/zarn_utils/logging/logging_core.h"
#include "peer/zarn_utils/logging/outputs/caching_logger_output.h"
#include "peer/zarn_utils/logging/outputs/console_logger_output.h"
#include "peer/zarn_utils/logging/outputs/filtering_logger_output.h"
#include "peer/zarn_utils/logging/outputs/syslog_logger_output.h"
#include "peer/zarn_utils/random.h"
#include "tests/support/temporary_root.h"

namespace {

using zarn_1_92_2::LogLevel;

class PeerLoggingConfigTest : public ::testing::Test {
protected:
  zarn_1_92_2::JsonObject Json(const std::string& text) {
    zarn_1_92_2::JsonObject object;
    EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(text, object)) << object.GetErrorMessage();
    return object;
  }
  bool ReadJson(zarn_1_92_2::LoggingConfig& config, const std::string& text, bool lenient = false) {
    auto object = Json(text);
    return config.ReadFromJson(object, logger_, lenient);
  }
  zarn_1_92_2::ConfigReader Ini(const std::string& text) {
    tavrel::test_support::writeTextFile(folder_.path() / "TavrelPeer.ini", text);
    auto parser = zarn_1_92_2::ConfigParser::Create(root_, (folder_.path() / "TavrelPeer.ini").string(),
                                                    zarn_1_92_2::ConfigParser::DEFAULT_SECTION);
    EXPECT_TRUE(parser);
    return zarn_1_92_2::ConfigReader(root_, parser, zarn_1_92_2::ConfigParser::DEFAULT_SECTION, "", '.');
  }

  tavrel::test_support::TemporaryFolder folder_;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root_ = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn_1_92_2::ContextLogger logger_{"Test", root_};
  zarn_1_92_2::SpecialTokenExpander expander_;
};

TEST_F(PeerLoggingConfigTest, NothingLeavesTheMachineUntilAConfigurationNamesACollector) {
  zarn_1_92_2::LoggingConfig config(expander_);
  EXPECT_TRUE(config.GetDefaultAppenders()->empty());
  EXPECT_TRUE(config.PrepareLoggerOutputs({}).empty());

  zarn_1_92_2::LoggingConfig withCollector(expander_, "127.0.0.1");
  ASSERT_EQ(withCollector.GetDefaultAppenders()->size(), 1u);
  const auto& builtIn = withCollector.GetDefaultAppenders()->front();
  EXPECT_EQ(builtIn.output->GetSignature(), "RaknetSyslogLoggerOutput:(INFO,127.0.0.1,514)");
  EXPECT_NE(std::dynamic_pointer_cast<zarn_1_92_2::RaknetSyslogLoggerOutput>(builtIn.output), nullptr);
  EXPECT_TRUE(builtIn.cache);
  EXPECT_FALSE(builtIn.flushOnStop);
  ASSERT_EQ(builtIn.throttling->size(), 3u);
  EXPECT_EQ((*builtIn.throttling)[2].checkingWindow.ToString(), "1 m");
  const auto outputs = withCollector.PrepareLoggerOutputs({});
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ((*outputs.begin())->GetSignature().rfind("ThrottlingLoggerOutput:(", 0), 0u);
}

TEST_F(PeerLoggingConfigTest, ConfiguredUdpAppenderSendsThroughTheCore) {
  zarn::testing::UdpReceiver receiver;
  zarn_1_92_2::LoggingConfig config(expander_);
  ASSERT_TRUE(ReadJson(config, R"({"logging_appenders": [{"level": "info", "type": "syslog",
      "address": "127.0.0.1", "port": )" +
                                   std::to_string(receiver.port()) + "}]}"));
  auto core = std::make_shared<zarn_1_92_2::LoggingCore>("Game", "1.92.2", std::make_shared<zarn_1_92_2::Random>(),
                                                         "host", "0000abcd");
  core->ConfigureOutputs(config.PrepareLoggerOutputs({}));
  zarn_1_92_2::ContextLogger lobby("Lobby", std::make_shared<zarn_1_92_2::LoggerRoot>(core, "source"));
  lobby.Debug("below the level");
  lobby.Info("%s", std::string(600, 'y').c_str());
  const std::string datagram = receiver.Receive();
  EXPECT_EQ(datagram.size(), 511u);
  EXPECT_NE(datagram.find(" host Game 0000abcd tavrel1 - (1.92.2, source) [Lobby] yyy"), std::string::npos);
  EXPECT_EQ(receiver.Receive(100), "");
}

TEST_F(PeerLoggingConfigTest, ConsoleAppendersArePeerConsoles) {
  zarn_1_92_2::LoggingConfig config(expander_);
  ASSERT_TRUE(ReadJson(config, R"({"logging_appenders": [{"level": "debug", "type": "console", "colors": false}]})"));
  const auto& appender = config.GetDefaultAppenders()->front();
  EXPECT_NE(std::dynamic_pointer_cast<zarn_1_92_2::ConsoleLoggerOutput>(appender.output), nullptr);
  EXPECT_EQ(appender.output->GetSignature(), "ConsoleLoggerOutput:(DEBUG,0,0,0)");

  ASSERT_TRUE(
      config.ReadFromConfig(Ini("[DEFAULT]\nLogging.appenders = out\nLogging.Appender.out.level = WARNING\n"
                                "Logging.Appender.out.type = stderr\nLogging.Appender.out.colors = yes\n"
                                "Logging.Appender.out.cache = false\n")));
  ASSERT_EQ(config.GetDefaultAppenders()->size(), 1u);
  const auto& fromIni = config.GetDefaultAppenders()->front();
  EXPECT_NE(std::dynamic_pointer_cast<zarn_1_92_2::ConsoleLoggerOutput>(fromIni.output), nullptr);
  EXPECT_EQ(fromIni.output->GetSignature(), "ConsoleLoggerOutput:(WARNING,1,1,0)");
  EXPECT_FALSE(fromIni.cache);
}

TEST_F(PeerLoggingConfigTest, PortsAndFileCountsOutOfRangeAreRefusedNotWrapped) {
  zarn_1_92_2::LoggingConfig config(expander_, "127.0.0.1");
  EXPECT_FALSE(ReadJson(config, R"({"logging_appenders": [{"level": "info", "type": "syslog",
      "address": "127.0.0.1", "port": 65550}]})"));
  EXPECT_FALSE(ReadJson(config, R"({"logging_appenders": [{"level": "info", "type": "rotating_file",
      "filename": "peer.log", "size_threshold": 1000, "max_count": 300}]})"));
  ASSERT_EQ(config.GetDefaultAppenders()->size(), 1u) << "a failed read changes nothing";
  EXPECT_EQ(config.GetDefaultAppenders()->front().output->GetSignature(),
            "RaknetSyslogLoggerOutput:(INFO,127.0.0.1,514)");

  EXPECT_FALSE(
      config.ReadFromConfig(Ini("[DEFAULT]\nLogging.appenders = remote\nLogging.Appender.remote.level = INFO\n"
                                "Logging.Appender.remote.type = syslog\n"
                                "Logging.Appender.remote.address = 127.0.0.1\n"
                                "Logging.Appender.remote.port = 65550\n")));
  EXPECT_TRUE(config.GetDefaultAppenders()->empty());
  EXPECT_FALSE(
      config.ReadFromConfig(Ini("[DEFAULT]\nLogging.appenders = r\nLogging.Appender.r.level = INFO\n"
                                "Logging.Appender.r.type = rotating_file\nLogging.Appender.r.filename = a\n"
                                "Logging.Appender.r.sizeThreshold = 10\nLogging.Appender.r.maxCount = 256\n")));
  EXPECT_FALSE(config.ReadFromConfig(Ini("[DEFAULT]\nLogging.other = 1\n")));
  EXPECT_TRUE(config.GetDefaultAppenders()->empty());
}

TEST_F(PeerLoggingConfigTest, AppendersOwnRulesAndFiltersReplaceTheGlobalOnes) {
  zarn_1_92_2::LoggingConfig config(expander_);
  ASSERT_TRUE(ReadJson(config, R"({
      "logging_throttling": [{"checking_window": "1 s", "start_blocking_level": 50, "stop_blocking_level": 45}],
      "logging_filters": {"negative": [{"context": "Noisy"}]},
      "logging_appenders": [
        {"level": "info", "type": "stdout", "colors": false, "cache": false, "throttling": [], "filters": {}},
        {"level": "info", "type": "stderr", "colors": false, "cache": false}]})"));
  const auto outputs = config.PrepareLoggerOutputs({});
  ASSERT_EQ(outputs.size(), 2u);
  std::set<std::string> signatures;
  for (const auto& output : outputs) signatures.insert(output->GetSignature().substr(0, 22));
  EXPECT_EQ(signatures, (std::set<std::string>{"ConsoleLoggerOutput:(I", "FilteringLoggerOutput:"}));
  // Preparing again from the running outputs keeps them.
  EXPECT_EQ(config.PrepareLoggerOutputs(outputs), outputs);
  EXPECT_TRUE(ReadJson(config, R"({"logging_throttling": 5})", true));
  EXPECT_FALSE(ReadJson(config, R"({"logging_throttling": 5})", false));
  EXPECT_EQ(config.PrepareLoggerOutputs(outputs), outputs) << "a refused read changes nothing";
}

}  // namespace
