#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/configuration/special_token_expander.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/logging/default_appenders_providers.h"
#include "communication_service/zarn_utils/logging/logging_config.h"
#include "communication_service/zarn_utils/logging/logging_core.h"
#include "communication_service/zarn_utils/logging/logging_filter.h"
#include "communication_service/zarn_utils/logging/outputs/console_logger_output.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "tests/support/temporary_root.h"

namespace {

using tavrel::test_support::readTextFile;
using tavrel::test_support::TemporaryFolder;
using tavrel::test_support::writeTextFile;
using zarn::AppenderInfo;
using zarn::ConfigParser;
using zarn::ConfigReader;
using zarn::DefaultAppendersProviders;
using zarn::JsonObject;
using zarn::LoggerOutputSet;
using zarn::LoggingConfig;
using zarn::LogLevel;
using zarn::testing::RecordingLoggerRoot;

class LoggingConfigTest : public ::testing::Test {
protected:
  // A configuration that starts from one console appender, so "unchanged" is visible.
  LoggingConfig MakeConfig() {
    auto defaults = std::make_shared<zarn::AppenderInfoList>();
    defaults->push_back(
        AppenderInfo{.output = std::make_shared<zarn::ConsoleLoggerOutput>(LogLevel::INFO, false, false, false)});
    return LoggingConfig(threads_, expander_, defaults);
  }

  JsonObject Json(const std::string& text) {
    JsonObject object;
    EXPECT_TRUE(JsonObject::Parse(text, object)) << text;
    return object;
  }

  bool ReadJson(LoggingConfig& config, const std::string& text, bool lenient) {
    auto object = Json(text);
    return config.ReadFromJson(object, logger_, lenient);
  }

  // Reads the logging section of an INI file written to the test folder.
  bool ReadIni(LoggingConfig& config, const std::string& text) {
    writeTextFile(folder_.path() / "service.ini", "[DEFAULT]\n" + text);
    auto parser = ConfigParser::Create(root_, (folder_.path() / "service.ini").string(), ConfigParser::DEFAULT_SECTION);
    EXPECT_NE(parser, nullptr);
    const ConfigReader top(root_, parser, ConfigParser::DEFAULT_SECTION, "", '.');
    return config.ReadFromConfig(top);
  }

  std::vector<std::string> Signatures(const std::shared_ptr<zarn::AppenderInfoList>& appenders) {
    std::vector<std::string> signatures;
    if (appenders) {
      for (const auto& appender : *appenders) signatures.push_back(appender.output->GetSignature());
    }
    return signatures;
  }

  std::vector<std::string> Messages(LogLevel level) {
    std::vector<std::string> messages;
    for (const auto& line : root_->lines) {
      if (line.level == level) messages.push_back(line.message);
    }
    return messages;
  }

  std::string Appender(const std::string& fields) { return R"({"logging_appenders": [)" + fields + "]}"; }

  zarn::threading::DefaultThreadFactory threads_;
  zarn::SpecialTokenExpander expander_;
  std::shared_ptr<RecordingLoggerRoot> root_ = std::make_shared<RecordingLoggerRoot>();
  zarn::ContextLogger logger_{"ServiceConfig", root_};
  TemporaryFolder folder_;
};

TEST_F(LoggingConfigTest, JsonWithoutLoggingKeysChangesNothing) {
  auto config = MakeConfig();
  EXPECT_TRUE(ReadJson(config, R"({"other": 1, "logging_appenders": null})", false));
  EXPECT_EQ(Signatures(config.GetDefaultAppenders()), (std::vector<std::string>{"ConsoleLoggerOutput:(INFO,0,0,0)"}));
  EXPECT_EQ(config.GetAdditionalAppenders(), nullptr);
  EXPECT_EQ(config.GetThrottlingRules(), nullptr);
  EXPECT_EQ(config.GetFilter(), nullptr);

  EXPECT_TRUE(ReadJson(config, R"({"logging_appenders": []})", false));
  EXPECT_TRUE(config.GetDefaultAppenders()->empty());
}

TEST_F(LoggingConfigTest, JsonAppenderTypesBuildTheirOutputs) {
  auto config = MakeConfig();
  const auto log = (folder_.path() / "svc-{pid}.log").string();
  ASSERT_TRUE(ReadJson(config,
                       Appender(R"({"level": "info", "type": "console", "colors": true},
                                   {"level": "trace", "type": "stderr", "colors": false, "allow_raw_data": true},
                                   {"level": "warning", "type": "file", "filename": ")" +
                                log + R"(", "truncate": true},
                                   {"level": "debug", "type": "rotating_file", "filename": "r.log",
                                    "size_threshold": 4096, "max_count": 255, "cache": false},
                                   {"level": "error", "type": "syslog", "address": "127.0.0.1", "port": 65535},
                                   {"level": "fatal", "type": "syslog_tls", "address": "logs.example", "port": 6514})"),
                       false));
  const auto& appenders = *config.GetDefaultAppenders();
  ASSERT_EQ(appenders.size(), 6u);
  const auto expandedLog = (folder_.path() / ("svc-" + std::to_string(getpid()) + ".log")).string();
  const auto rotating = (std::filesystem::current_path() / "r.log").string();
  EXPECT_EQ(Signatures(config.GetDefaultAppenders()),
            (std::vector<std::string>{"ConsoleLoggerOutput:(INFO,1,0,0)", "ConsoleLoggerOutput:(TRACE,0,1,1)",
                                      "FileLoggerOutput:(WARNING," + expandedLog + ",1)",
                                      "RotatingFileLoggerOutput:(DEBUG," + rotating + ",4096,255)",
                                      "RaknetSyslogLoggerOutput:(ERROR,127.0.0.1,65535)",
                                      "SyslogLoggerOutput:(FATAL,tls,logs.example:6514)"}));
  EXPECT_TRUE(appenders[0].cache);
  EXPECT_FALSE(appenders[3].cache);
  for (std::size_t index = 0; index < 5; ++index) EXPECT_TRUE(appenders[index].flushOnStop) << index;
  EXPECT_FALSE(appenders[5].flushOnStop) << "a TLS collector is not waited for at shutdown";
  EXPECT_EQ(appenders[0].throttling, nullptr);
  EXPECT_EQ(appenders[0].filters, nullptr);
}

TEST_F(LoggingConfigTest, JsonRefusesBadAppendersAndOutOfRangeNumbers) {
  const std::string valid = R"({"level": "info", "type": "stdout", "colors": false})";
  for (const std::string invalid : {
           R"({"level": "INFO", "type": "stdout", "colors": false})",
           R"({"type": "stdout", "colors": false})",
           R"({"level": "info", "type": "stdout"})",
           R"({"level": "info", "type": "syslog_local"})",
           R"({"level": "info", "type": "carrier_pigeon"})",
           R"({"level": "info", "type": "syslog", "address": "127.0.0.1", "port": 70000})",
           R"({"level": "info", "type": "syslog", "address": "127.0.0.1", "port": -1})",
           R"({"level": "info", "type": "rotating_file", "filename": "r.log", "size_threshold": 1, "max_count": 300})",
           R"({"level": "info", "type": "file", "filename": "f.log", "truncate": "yes"})",
           R"({"level": "info", "type": "stdout", "colors": false, "cache": 1})",
           R"({"level": "info", "type": "stdout", "colors": false, "throttling": [{"checking_window": "1s"}]})",
           R"({"level": "info", "type": "stdout", "colors": false, "filters": {"positive": [{}]}})",
           R"("not an object")",
       }) {
    auto strict = MakeConfig();
    EXPECT_FALSE(ReadJson(strict, Appender(valid + "," + invalid), false)) << invalid;
    EXPECT_EQ(Signatures(strict.GetDefaultAppenders()), (std::vector<std::string>{"ConsoleLoggerOutput:(INFO,0,0,0)"}))
        << "a strict read changes nothing: " << invalid;

    auto lenient = MakeConfig();
    EXPECT_TRUE(ReadJson(lenient, Appender(invalid + "," + valid), true)) << invalid;
    EXPECT_EQ(Signatures(lenient.GetDefaultAppenders()), (std::vector<std::string>{"ConsoleLoggerOutput:(INFO,0,0,0)"}))
        << "a lenient read keeps the valid appender: " << invalid;
  }
  EXPECT_TRUE(Messages(LogLevel::WARNING).empty()) << "refused appenders are not warned about";
}

TEST_F(LoggingConfigTest, JsonSectionOfTheWrongShapeWarnsAndStoresNothing) {
  for (const bool lenient : {false, true}) {
    auto config = MakeConfig();
    EXPECT_EQ(ReadJson(config,
                       R"({"logging_throttling": [{"checking_window": "1s", "start_blocking_level": 5,
                                                   "stop_blocking_level": 4}],
                           "logging_filters": {"positive": [{"context": "Http.*"}]},
                           "logging_appenders": {"level": "info"}})",
                       lenient),
              lenient);
    EXPECT_EQ(config.GetThrottlingRules(), nullptr) << "rules read before the failure are not stored";
    EXPECT_EQ(config.GetFilter(), nullptr);
    EXPECT_EQ(Signatures(config.GetDefaultAppenders()), (std::vector<std::string>{"ConsoleLoggerOutput:(INFO,0,0,0)"}));
  }
  const auto warnings = Messages(LogLevel::WARNING);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("logging_appenders"), std::string::npos) << warnings[0];
}

TEST_F(LoggingConfigTest, ThrottlingRulesAreCheckedBeforeUse) {
  struct Case {
    const char* rule;
    const char* warning;
  };
  for (const Case& c : {
           Case{R"({"checking_window": "1s", "start_blocking_level": 100, "stop_blocking_level": 100})",
                "Throttling rule refused: stop_blocking_level=100 is not below start_blocking_level=100"},
           Case{R"({"checking_window": "255us", "start_blocking_level": 10, "stop_blocking_level": 5})",
                "Throttling rule refused: checking_window=255 us is shorter than 256 us"},
           Case{R"({"checking_window": "1s", "start_blocking_level": 4294967296, "stop_blocking_level": 5})", ""},
           Case{R"({"checking_window": "1 hour", "start_blocking_level": 10, "stop_blocking_level": 5})", ""},
           Case{R"({"start_blocking_level": 10, "stop_blocking_level": 5})", ""},
       }) {
    auto config = MakeConfig();
    root_->lines.clear();
    EXPECT_FALSE(ReadJson(config, std::string(R"({"logging_throttling": [)") + c.rule + "]}", false)) << c.rule;
    const auto warnings = Messages(LogLevel::WARNING);
    ASSERT_EQ(warnings.size(), 1u) << c.rule;
    if (*c.warning != '\0') {
      EXPECT_EQ(warnings[0], c.warning);
    } else {
      EXPECT_FALSE(warnings[0].empty()) << "the document says what failed: " << c.rule;
    }
  }

  auto config = MakeConfig();
  ASSERT_TRUE(ReadJson(config,
                       R"({"logging_throttling": [{"checking_window": "256us", "start_blocking_level": 2,
                                                   "stop_blocking_level": 1, "dry_run": true}],
                           "logging_throttling_addition": []})",
                       false));
  ASSERT_EQ(config.GetThrottlingRules()->size(), 1u);
  const auto& rule = config.GetThrottlingRules()->front();
  EXPECT_EQ(rule.checkingWindow.GetMicroseconds(), 256u);
  EXPECT_EQ(rule.startBlockingLevel, 2u);
  EXPECT_EQ(rule.stopBlockingLevel, 1u);
  EXPECT_TRUE(rule.dryRun);
  EXPECT_TRUE(config.GetAdditionalThrottlingRules()->empty());
}

TEST_F(LoggingConfigTest, FiltersNeedAContextOrAMessage) {
  auto config = MakeConfig();
  ASSERT_TRUE(ReadJson(config,
                       R"({"logging_filters": {"positive": [{"context": "Http.*"}],
                                               "negative": [{"message": ".*token.*"}, {"context": "Db", "message": "x"}]},
                           "logging_filters_addition": {}})",
                       false));
  EXPECT_EQ(config.GetFilter()->ToString(),
            "positive:(classNameMatcher:(Http.*),messageContentMatcher:()),negative:(classNameMatcher:(),"
            "messageContentMatcher:(.*token.*),classNameMatcher:(Db),messageContentMatcher:(x))");
  EXPECT_TRUE(config.GetAdditionalFilter()->IsEmpty());

  auto refused = MakeConfig();
  EXPECT_FALSE(ReadJson(refused, R"({"logging_filters": {"negative": [{}]}})", false));
  EXPECT_EQ(Messages(LogLevel::WARNING).back(), "Filter criterion 0 has neither \"context\" nor \"message\"");
  EXPECT_FALSE(ReadJson(refused, R"({"logging_filters": {"negative": [{"context": 5}]}})", false));
  EXPECT_THROW(ReadJson(refused, R"({"logging_filters": {"negative": [{"context": "("}]}})", false), std::regex_error);
  EXPECT_EQ(refused.GetFilter(), nullptr);
}

TEST_F(LoggingConfigTest, IniAppendersAreReadByNameWithUpperCaseLevels) {
  auto config = MakeConfig();
  const auto log = (folder_.path() / "ini.log").string();
  ASSERT_TRUE(ReadIni(config,
                      "Logging.appenders = main, Remote\n"
                      "Logging.Appender.main.level = INFO\n"
                      "Logging.Appender.main.type = file\n"
                      "Logging.Appender.main.filename = " +
                          log +
                          "\n"
                          "logging.appender.main.TRUNCATE = no\n"
                          "Logging.Appender.remote.level = ERROR\n"
                          "Logging.Appender.remote.type = syslog\n"
                          "Logging.Appender.remote.cache = off\n"
                          "Logging.Appender.remote.address = 127.0.0.1\n"
                          "Logging.Appender.remote.port = 514\n"));
  EXPECT_EQ(Signatures(config.GetDefaultAppenders()),
            (std::vector<std::string>{"FileLoggerOutput:(INFO," + log + ",0)",
                                      "RaknetSyslogLoggerOutput:(ERROR,127.0.0.1,514)"}));
  EXPECT_TRUE(config.GetDefaultAppenders()->at(0).cache);
  EXPECT_FALSE(config.GetDefaultAppenders()->at(1).cache);

  auto empty = MakeConfig();
  EXPECT_TRUE(ReadIni(empty, "Logging.appenders =\n"));
  EXPECT_TRUE(empty.GetDefaultAppenders()->empty());
}

TEST_F(LoggingConfigTest, IniRefusesWhatDoesNotParseOrFit) {
  struct Case {
    std::string keys;
    std::string error;
  };
  const std::string head = "Logging.appenders = a\nLogging.Appender.a.";
  for (const Case& c : {
           Case{"Logging.other = 1\n", "Failed to read key: Logging.appenders"},
           Case{head + "level = info\nLogging.Appender.a.type = stdout\nLogging.Appender.a.colors = 1\n",
                "Failed to parse value: info"},
           Case{head + "level = INFO\nLogging.Appender.a.type = rotating_file\nLogging.Appender.a.filename = r\n"
                       "Logging.Appender.a.sizeThreshold = 10\nLogging.Appender.a.maxCount = 300\n",
                "Failed to parse value: 300"},
           Case{head + "level = INFO\nLogging.Appender.a.type = syslog\nLogging.Appender.a.address = h\n"
                       "Logging.Appender.a.port = 70000\n",
                "Failed to parse value: 70000"},
           Case{head + "level = INFO\nLogging.Appender.a.type = syslog\nLogging.Appender.a.address = h\n"
                       "Logging.Appender.a.port = -1\n",
                "Failed to parse value: -1"},
           Case{head + "level = INFO\nLogging.Appender.a.type = stdout\n",
                "Failed to read key: Logging.Appender.a.colors"},
           Case{head + "level = INFO\nLogging.Appender.a.type = syslog_local\n", ""},
       }) {
    auto config = MakeConfig();
    root_->lines.clear();
    EXPECT_FALSE(ReadIni(config, c.keys)) << c.keys;
    EXPECT_TRUE(config.GetDefaultAppenders()->empty()) << "an INI read replaces the default appenders";
    const auto errors = Messages(LogLevel::ERROR);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << c.keys;
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.keys;
    }
  }
}

TEST_F(LoggingConfigTest, DefaultRemoteLoggingIsOffUntilACollectorIsConfigured) {
  EXPECT_TRUE(DefaultAppendersProviders::DefaultStandard(threads_)->empty());
  EXPECT_TRUE(DefaultAppendersProviders::DefaultWithSyslog(threads_)->empty()) << "no log leaves the machine";

  const auto appenders = DefaultAppendersProviders::DefaultWithSyslog(threads_, "127.0.0.1");
  ASSERT_EQ(appenders->size(), 1u);
  const auto& syslog = appenders->front();
  EXPECT_EQ(syslog.output->GetSignature(), "RaknetSyslogLoggerOutput:(INFO,127.0.0.1,514)");
  EXPECT_TRUE(syslog.cache);
  EXPECT_FALSE(syslog.flushOnStop);
  EXPECT_EQ(syslog.filters, nullptr);
  ASSERT_EQ(syslog.throttling->size(), 3u);
  const std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> expected{
      {1000000, 50, 45}, {10000000, 200, 185}, {60000000, 270, 245}};
  for (std::size_t index = 0; index < 3; ++index) {
    const auto& rule = syslog.throttling->at(index);
    EXPECT_EQ(std::make_tuple(rule.checkingWindow.GetMicroseconds(), rule.startBlockingLevel, rule.stopBlockingLevel),
              expected[index]);
    EXPECT_FALSE(rule.dryRun);
  }
}

TEST_F(LoggingConfigTest, DefaultSyslogAppenderBecomesAThrottledCachedChain) {
  LoggingConfig config(threads_, expander_, [](const zarn::threading::IThreadFactory& factory) {
    return DefaultAppendersProviders::DefaultWithSyslog(factory, "127.0.0.1");
  });
  ASSERT_TRUE(ReadJson(config, R"({"logging_throttling": [{"checking_window": "1s", "start_blocking_level": 9,
                                                           "stop_blocking_level": 1}]})",
                       false));
  const auto outputs = config.PrepareLoggerOutputs({});
  ASSERT_EQ(outputs.size(), 1u);
  const auto throttling = *outputs.begin();
  EXPECT_EQ(throttling->GetSignature().rfind("ThrottlingLoggerOutput:(dryRun:(),checkers:([windowSize=1 s, "
                                             "startThrottlingLevel=50",
                                             0),
            0u)
      << "its own rules, not the global ones: " << throttling->GetSignature();
  const auto caching = throttling->GetInnerOutput();
  EXPECT_EQ(caching->GetSignature(), "CachingLoggerOutput:(0,10000,0,(RaknetSyslogLoggerOutput:(INFO,127.0.0.1,514)))");
  EXPECT_EQ(caching->GetInnerOutput()->GetInnerOutput(), nullptr);

  ASSERT_TRUE(ReadJson(config, R"({"logging_filters": {"negative": [{"context": "Noisy"}]}})", false));
  const auto filtered = config.PrepareLoggerOutputs(outputs);
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ((*filtered.begin())->GetInnerOutput(), throttling) << "the chain below the new filter is reused";

  ASSERT_TRUE(
      ReadJson(config, Appender(R"({"level": "info", "type": "stdout", "colors": false, "cache": false})"), false));
  EXPECT_EQ(config.GetDefaultAppenders()->size(), 1u) << "named appenders replace the default one";
}

class PrepareOutputsTest : public LoggingConfigTest {
protected:
  std::string FileAppender(const std::string& level, const std::string& name, const std::string& extra = "") {
    return R"({"level": ")" + level + R"(", "type": "file", "truncate": false, "filename": ")" +
           (folder_.path() / name).string() + "\"" + extra + "}";
  }
  static std::set<std::string> SignaturesOf(const LoggerOutputSet& outputs) {
    std::set<std::string> signatures;
    for (const auto& output : outputs) signatures.insert(output->GetSignature());
    return signatures;
  }
};

TEST_F(PrepareOutputsTest, UnchangedAppendersKeepTheirOutputsAcrossReads) {
  auto config = MakeConfig();
  const auto text = Appender(FileAppender("info", "a.log") + "," + FileAppender("info", "b.log"));
  ASSERT_TRUE(ReadJson(config, text, false));
  const auto first = config.PrepareLoggerOutputs({});
  ASSERT_EQ(first.size(), 2u);
  ASSERT_TRUE(ReadJson(config, text, false));
  EXPECT_EQ(config.PrepareLoggerOutputs(first), first) << "the very same objects";

  ASSERT_TRUE(ReadJson(config, Appender(FileAppender("debug", "a.log") + "," + FileAppender("info", "b.log")), false));
  const auto second = config.PrepareLoggerOutputs(first);
  ASSERT_EQ(second.size(), 2u);
  std::size_t kept = 0;
  for (const auto& output : second) kept += first.count(output);
  EXPECT_EQ(kept, 1u) << "only the appender whose level changed is built anew";
}

TEST_F(PrepareOutputsTest, ChainsFollowTheAppendersOwnSettings) {
  auto config = MakeConfig();
  ASSERT_TRUE(ReadJson(config,
                       R"({"logging_throttling": [{"checking_window": "1s", "start_blocking_level": 9,
                                                   "stop_blocking_level": 1}],
                           "logging_appenders": [)" +
                           FileAppender("info", "bare.log", R"(, "cache": false, "throttling": [])") + "," +
                           FileAppender("info", "global.log", R"(, "cache": false)") + "," +
                           FileAppender("info", "missing/x.log") + "]}",
                       false));
  const auto outputs = config.PrepareLoggerOutputs({});
  const auto bare = "FileLoggerOutput:(INFO," + (folder_.path() / "bare.log").string() + ",0)";
  const auto global = "FileLoggerOutput:(INFO," + (folder_.path() / "global.log").string() + ",0)";
  EXPECT_EQ(SignaturesOf(outputs),
            (std::set<std::string>{bare,
                                   "ThrottlingLoggerOutput:(dryRun:(),checkers:([windowSize=1 s, "
                                   "startThrottlingLevel=9, stopThrottlingLevel=1, blocking=0]),(" +
                                       global + "))"}))
      << "the file that cannot be opened is left out";
}

TEST_F(PrepareOutputsTest, GlobalFiltersOfBothKeysApplyTogether) {
  auto config = MakeConfig();
  ASSERT_TRUE(ReadJson(config,
                       R"({"logging_filters": {"positive": [{"context": "A"}]},
                           "logging_filters_addition": {"negative": [{"context": "B"}], "positive": [{"context": "A"}]},
                           "logging_appenders": [)" +
                           FileAppender("info", "f.log", R"(, "cache": false)") + "]}",
                       false));
  const auto outputs = config.PrepareLoggerOutputs({});
  ASSERT_EQ(outputs.size(), 1u);
  const auto filter = (*outputs.begin())->GetLoggingFilter();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->ToString(),
            "positive:(classNameMatcher:(A),messageContentMatcher:()),negative:(classNameMatcher:(B),"
            "messageContentMatcher:())");
}

TEST_F(PrepareOutputsTest, ConfiguredOutputsWriteRealFilesThroughTheCore) {
  auto config = MakeConfig();
  ASSERT_TRUE(ReadJson(config,
                       R"({"logging_filters": {"positive": [{"context": "Chatty"}]},
                           "logging_appenders": [)" +
                           FileAppender("warning", "plain.log") + R"(,
                             {"level": "info", "type": "rotating_file", "filename": ")" +
                           (folder_.path() / "logs" / "rot.log").string() +
                           R"(", "size_threshold": 150, "max_count": 2, "filters": {}}]})",
                       false));
  {
    auto core = std::make_shared<zarn::LoggingCore>(threads_, "svc", "2.0", std::make_shared<zarn::Random>(), "host",
                                                    "00000001");
    core->ConfigureOutputs(config.PrepareLoggerOutputs({}));
    auto root = std::make_shared<zarn::LoggerRoot>(core, "r");
    zarn::ContextLogger quiet("Quiet", root);
    zarn::ContextLogger chatty("Chatty", root);
    quiet.Info("info line");
    quiet.Warning("warning line");
    chatty.Debug("debug line");
    quiet.Error("error line");
  }
  const auto plain = readTextFile(folder_.path() / "plain.log");
  EXPECT_NE(plain.find("host svc: WARNING [Quiet] warning line\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("host svc: DEBUG [Chatty] debug line\n"), std::string::npos) << "the global filter admits it";
  EXPECT_EQ(plain.find("info line"), std::string::npos);
  const auto rotated = readTextFile(folder_.path() / "logs" / "rot.log.0");
  const auto current = readTextFile(folder_.path() / "logs" / "rot.log");
  EXPECT_NE((rotated + current).find("[Quiet] info line"), std::string::npos);
  EXPECT_NE((rotated + current).find("[Quiet] error line"), std::string::npos);
  EXPECT_EQ((rotated + current).find("debug line"), std::string::npos) << "its own empty filter replaces the global";
  EXPECT_FALSE(rotated.empty()) << "the file rolled over past 150 bytes";
}

}  // namespace
