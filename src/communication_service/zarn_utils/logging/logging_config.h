#pragma once
// The logging section of the service's configuration: which outputs (appenders) the service
// writes to, at which levels, through a cache thread or not, and which throttling rules and
// filters apply. JSON files use snake-case keys at the top of their content; INI files use
// camel-case keys under "Logging":
//
//   "logging_appenders": [{"level": "info", "type": "rotating_file", "filename": "svc.log",
//                          "size_threshold": 1048576, "max_count": 3}]
//
//   Logging.appenders = file, console
//   Logging.Appender.file.level = INFO
//   Logging.Appender.file.type = file
//   ...
//
//   zarn::LoggingConfig config(threads, expander, &zarn::DefaultAppendersProviders::DefaultStandard);
//   if (!config.ReadFromJson(content, logger, false)) { ... }
//   zarn::LoggerOutputSet outputs = config.PrepareLoggerOutputs(previousOutputs);
//   core->ConfigureOutputs(outputs);
//
// A JSON read changes nothing unless it succeeds; a lenient read skips what it refuses. Numbers
// out of their range (a port above 65535, more than 255 rotated files) are refused, never
// wrapped. Outputs are built while reading but initialised only by `PrepareLoggerOutputs`,
// which reuses outputs of the previous set whose signature is unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/logging/logger_output.h"
#include "communication_service/zarn_utils/logging/throttling.h"

namespace zarn {

class ConfigReader;
class IContextLogger;
class JsonArray;
class JsonObject;
class LoggingFilter;
class SpecialTokenExpander;

namespace threading {
class IThreadFactory;
}

// One configured output.
struct AppenderInfo {
  std::shared_ptr<ILoggerOutput> output{};
  // Written through a caching output.
  bool cache = true;
  // Whether entries still queued in the cache at shutdown are written.
  bool flushOnStop = true;
  // The appender's own rules, used instead of the global ones when set (even when empty).
  std::shared_ptr<std::vector<ThrottlingCheckerConfig>> throttling{};
  // The appender's own filter, used instead of the global one when set.
  std::shared_ptr<LoggingFilter> filters{};
};

using AppenderInfoList = std::vector<AppenderInfo>;
using AppendersProvider = std::function<std::shared_ptr<AppenderInfoList>(const threading::IThreadFactory&)>;

class LoggingConfig {
public:
  LoggingConfig(const threading::IThreadFactory& threadFactory, const SpecialTokenExpander& tokenExpander,
                std::shared_ptr<AppenderInfoList> defaultAppenders);
  // Calls `provider` once, now; an empty provider throws std::bad_function_call.
  LoggingConfig(const threading::IThreadFactory& threadFactory, const SpecialTokenExpander& tokenExpander,
                const AppendersProvider& provider);
  virtual ~LoggingConfig();

  // JSON: warnings go to `logger`; with `lenient` a broken section changes nothing and succeeds.
  bool ReadFromJson(JsonObject& config, const IContextLogger& logger, bool lenient);
  bool ReadAppenders(JsonArray& appenders, AppenderInfoList& output, bool lenient) const;
  bool ReadAppender(JsonObject& appender, AppenderInfo& output) const;
  // Builds the output for the object's "level" and "type", or null when the object is invalid.
  // Derived configurations add appender types by overriding it.
  virtual std::shared_ptr<ILoggerOutput> ReadSpecificAppender(JsonObject& appender, bool& flushOnStop) const;
  // The outputs of the "stdout" and "stderr" types and of the "syslog" type, from their read
  // settings. Derived configurations may build their own kinds of these outputs.
  virtual std::shared_ptr<ILoggerOutput> CreateConsoleOutput(LogLevel level, bool colors, bool useStdErr,
                                                             bool allowRawData) const;
  virtual std::shared_ptr<ILoggerOutput> CreateUdpSyslogOutput(LogLevel level, const std::string& host,
                                                               std::uint16_t port) const;

  // INI, below the sub-reader "Logging" of `reader`. Replaces the default appenders; errors are
  // logged by the reader.
  bool ReadFromConfig(const ConfigReader& reader);
  bool ReadAppenders(const ConfigReader& appenderReader, const std::vector<std::string>& names);
  bool ReadAppender(const ConfigReader& reader, AppenderInfo& output) const;

  // Turns the appenders into output chains (filtering, throttling, caching, base output), reusing
  // outputs of `previous` whose signature is unchanged; outputs that fail to initialise are
  // left out.
  LoggerOutputSet PrepareLoggerOutputs(const LoggerOutputSet& previous) const;

  const std::shared_ptr<AppenderInfoList>& GetDefaultAppenders() const { return defaultAppenders_; }
  const std::shared_ptr<AppenderInfoList>& GetAdditionalAppenders() const { return additionalAppenders_; }
  const std::shared_ptr<std::vector<ThrottlingCheckerConfig>>& GetThrottlingRules() const { return throttlingRules_; }
  const std::shared_ptr<std::vector<ThrottlingCheckerConfig>>& GetAdditionalThrottlingRules() const {
    return additionalThrottlingRules_;
  }
  const std::shared_ptr<LoggingFilter>& GetFilter() const { return filter_; }
  const std::shared_ptr<LoggingFilter>& GetAdditionalFilter() const { return additionalFilter_; }

private:
  std::shared_ptr<AppenderInfoList> defaultAppenders_;
  std::shared_ptr<AppenderInfoList> additionalAppenders_;
  std::shared_ptr<std::vector<ThrottlingCheckerConfig>> throttlingRules_;
  std::shared_ptr<std::vector<ThrottlingCheckerConfig>> additionalThrottlingRules_;
  std::shared_ptr<LoggingFilter> filter_;
  std::shared_ptr<LoggingFilter> additionalFilter_;
  const threading::IThreadFactory& threadFactory_;
  const SpecialTokenExpander& tokenExpander_;
};

}  // namespace zarn
