#include "communication_service/zarn_utils/logging/logging_config.h"

#include <boost/asio/io_context.hpp>

#include <limits>
#include <map>
#include <optional>

#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/configuration/special_token_expander.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "communication_service/zarn_utils/logging/logging_core.h"
#include "communication_service/zarn_utils/logging/logging_filter.h"
#include "communication_service/zarn_utils/logging/outputs/caching_logger_output.h"
#include "communication_service/zarn_utils/logging/outputs/console_logger_output.h"
#include "communication_service/zarn_utils/logging/outputs/file_logger_output.h"
#include "communication_service/zarn_utils/logging/outputs/filtering_logger_output.h"
#include "communication_service/zarn_utils/logging/outputs/syslog_logger_output.h"
#include "communication_service/zarn_utils/logging/outputs/throttling_logger_output.h"
#include "communication_service/zarn_utils/network/socket_address.h"
#include "communication_service/zarn_utils/network/tls_socket.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

using RuleList = std::vector<ThrottlingCheckerConfig>;

// A key of an appender as JSON and as INI files spell it.
struct KeyName {
  const char* json;
  const char* ini;
};

// Plain decimal digits up to `largest`; no sign, so nothing wraps.
template <typename Unsigned>
bool ParseUnsignedDecimal(const std::string& text, Unsigned& output) {
  std::uint32_t value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || !String::Parse(text, value) ||
      value > std::numeric_limits<Unsigned>::max()) {
    return false;
  }
  output = static_cast<Unsigned>(value);
  return true;
}

// The keys of one appender in a JSON object. Numbers out of their width are refused.
class JsonAppenderKeys {
public:
  explicit JsonAppenderKeys(JsonObject& object) : object_(object) {}

  bool Text(KeyName key, std::string& output) { return object_.Get(key.json, output, true); }
  bool Truth(KeyName key, bool& output, bool required) { return object_.Get(key.json, output, required); }
  template <typename Unsigned>
  bool Number(KeyName key, Unsigned& output) {
    std::uint32_t value = 0;
    if (!object_.Get(key.json, value, true) || value > std::numeric_limits<Unsigned>::max()) return false;
    output = static_cast<Unsigned>(value);
    return true;
  }

private:
  JsonObject& object_;
};

// The keys of one appender below its INI sub-reader, which logs what it refuses.
class IniAppenderKeys {
public:
  explicit IniAppenderKeys(const ConfigReader& reader) : reader_(reader) {}

  bool Text(KeyName key, std::string& output) { return reader_.Get(key.ini, output, true); }
  bool Truth(KeyName key, bool& output, bool required) { return reader_.Get(key.ini, output, required); }
  template <typename Unsigned>
  bool Number(KeyName key, Unsigned& output) {
    return reader_.Get(key.ini, output, &ParseUnsignedDecimal<Unsigned>, true);
  }

private:
  const ConfigReader& reader_;
};

// The output of one appender type from its keys; null for a type that has none.
template <typename Keys>
std::shared_ptr<ILoggerOutput> BuildTypedOutput(std::string type, LogLevel level, Keys& keys, bool& flushOnStop,
                                                const LoggingConfig& config,
                                                const SpecialTokenExpander& tokenExpander) {
  if (type == "console") type = "stdout";
  if (type == "stdout" || type == "stderr") {
    bool colors = false;
    bool allowRawData = false;
    if (!keys.Truth({"colors", "colors"}, colors, true) ||
        !keys.Truth({"allow_raw_data", "allowRawData"}, allowRawData, false)) {
      return nullptr;
    }
    return config.CreateConsoleOutput(level, colors, type == "stderr", allowRawData);
  }
  if (type == "file") {
    std::string filename;
    bool truncate = false;
    if (!keys.Text({"filename", "filename"}, filename) || !keys.Truth({"truncate", "truncate"}, truncate, true)) {
      return nullptr;
    }
    return std::make_shared<FileLoggerOutput>(level, tokenExpander.ExpandTokens(filename), truncate);
  }
  if (type == "rotating_file") {
    std::string filename;
    std::uint32_t sizeThreshold = 0;
    std::uint8_t maxCount = 0;
    if (!keys.Text({"filename", "filename"}, filename) ||
        !keys.Number(KeyName{"size_threshold", "sizeThreshold"}, sizeThreshold) ||
        !keys.Number(KeyName{"max_count", "maxCount"}, maxCount)) {
      return nullptr;
    }
    return std::make_shared<RotatingFileLoggerOutput>(level, filename, sizeThreshold, maxCount);
  }
  if (type == "syslog" || type == "syslog_tls") {
    std::string address;
    std::uint16_t port = 0;
    if (!keys.Text({"address", "address"}, address) || !keys.Number(KeyName{"port", "port"}, port)) return nullptr;
    if (type == "syslog") return config.CreateUdpSyslogOutput(level, address, port);
    // The connection's own messages must never reach an output, or they would loop back to it.
    auto connection = TlsSocket::Create(std::make_shared<FakeLoggerRoot>(), SocketAddress(address, port),
                                        std::make_shared<boost::asio::io_context>(), nullptr);
    flushOnStop = false;
    return std::make_shared<SyslogLoggerOutput>(level, std::move(connection));
  }
  return nullptr;
}

void Warn(const IContextLogger& logger, const std::string& text) { logger.Warning("%s", text.c_str()); }

// False, with a warning, when the key holds anything but a list of valid rules.
bool ReadRules(JsonObject& config, const char* key, std::shared_ptr<RuleList>& rules, const IContextLogger& logger) {
  std::optional<JsonArray> array;
  if (!config.Get(key, array, false)) {
    Warn(logger, config.GetErrorMessage());
    return false;
  }
  if (!array) return true;
  auto list = std::make_shared<RuleList>();
  for (std::uint32_t index = 0; index < array->GetLength(); ++index) {
    JsonObject rule;
    if (!array->Get(index, rule)) {
      Warn(logger, array->GetErrorMessage());
      return false;
    }
    ThrottlingCheckerConfig config;
    std::string refusal;
    if (!config.ReadFromJson(rule, &refusal)) {
      Warn(logger, refusal);
      return false;
    }
    list->push_back(config);
  }
  rules = std::move(list);
  return true;
}

// Adds the criteria of one list of a filter object; false, with `refusal` set, when one is invalid.
bool ReadCriteria(JsonObject& filterObject, const char* key, bool positive, LoggingFilter& filter,
                  std::string& refusal) {
  std::optional<JsonArray> array;
  if (!filterObject.Get(key, array, false)) {
    refusal = filterObject.GetErrorMessage();
    return false;
  }
  for (std::uint32_t index = 0; array && index < array->GetLength(); ++index) {
    JsonObject criterion;
    std::optional<std::string> context;
    std::optional<std::string> message;
    if (!array->Get(index, criterion) || !criterion.Get("context", context, false) ||
        !criterion.Get("message", message, false)) {
      refusal = array->GetErrorMessage();
      return false;
    }
    if (!context && !message) {
      refusal = String::Format("Filter criterion %u has neither \"context\" nor \"message\"", index);
      return false;
    }
    filter.AddCriteria(context.value_or(""), message.value_or(""), positive);
  }
  return true;
}

bool ReadFilterObject(JsonObject& filterObject, std::shared_ptr<LoggingFilter>& filter, std::string& refusal) {
  auto read = std::make_shared<LoggingFilter>();
  if (!ReadCriteria(filterObject, "positive", true, *read, refusal) ||
      !ReadCriteria(filterObject, "negative", false, *read, refusal)) {
    return false;
  }
  filter = std::move(read);
  return true;
}

// False, with a warning, when the key holds anything but a valid filter object.
bool ReadFilter(JsonObject& config, const char* key, std::shared_ptr<LoggingFilter>& filter,
                const IContextLogger& logger) {
  std::optional<JsonObject> object;
  if (!config.Get(key, object, false)) {
    Warn(logger, config.GetErrorMessage());
    return false;
  }
  std::string refusal;
  if (object && !ReadFilterObject(*object, filter, refusal)) {
    Warn(logger, refusal);
    return false;
  }
  return true;
}

// Takes the indexed output of the same signature, or enters this one.
std::shared_ptr<ILoggerOutput> ReuseBySignature(std::map<std::string, std::shared_ptr<ILoggerOutput>>& index,
                                                std::shared_ptr<ILoggerOutput> output) {
  const auto [entry, inserted] = index.emplace(output->GetSignature(), std::move(output));
  return entry->second;
}

void MergeFilter(const LoggingFilter& from, LoggingFilter& into) {
  for (const auto& criteria : from.GetPositiveFilteringCriteriaList()) {
    into.AddPositiveCriteria(criteria.GetClassNameMatcher().ToString(), criteria.GetMessageMatcher().ToString());
  }
  for (const auto& criteria : from.GetNegativeFilteringCriteriaList()) {
    into.AddNegativeCriteria(criteria.GetClassNameMatcher().ToString(), criteria.GetMessageMatcher().ToString());
  }
}

}  // namespace

LoggingConfig::LoggingConfig(const threading::IThreadFactory& threadFactory, const SpecialTokenExpander& tokenExpander,
                             std::shared_ptr<AppenderInfoList> defaultAppenders)
    : defaultAppenders_(std::move(defaultAppenders)), threadFactory_(threadFactory), tokenExpander_(tokenExpander) {}

LoggingConfig::LoggingConfig(const threading::IThreadFactory& threadFactory, const SpecialTokenExpander& tokenExpander,
                             const AppendersProvider& provider)
    : LoggingConfig(threadFactory, tokenExpander, provider(threadFactory)) {}

LoggingConfig::~LoggingConfig() = default;

bool LoggingConfig::ReadFromJson(JsonObject& config, const IContextLogger& logger, bool lenient) {
  auto throttlingRules = throttlingRules_;
  auto additionalThrottlingRules = additionalThrottlingRules_;
  auto filter = filter_;
  auto additionalFilter = additionalFilter_;
  if (!ReadRules(config, "logging_throttling", throttlingRules, logger) ||
      !ReadRules(config, "logging_throttling_addition", additionalThrottlingRules, logger) ||
      !ReadFilter(config, "logging_filters", filter, logger) ||
      !ReadFilter(config, "logging_filters_addition", additionalFilter, logger)) {
    return lenient;
  }
  auto defaultAppenders = defaultAppenders_;
  auto additionalAppenders = additionalAppenders_;
  for (const auto& [key, appenders] : {std::pair{"logging_appenders", &defaultAppenders},
                                       std::pair{"logging_appenders_addition", &additionalAppenders}}) {
    std::optional<JsonArray> array;
    if (!config.Get(key, array, false)) {
      Warn(logger, config.GetErrorMessage());
      return lenient;
    }
    if (!array) continue;
    auto list = std::make_shared<AppenderInfoList>();
    if (!ReadAppenders(*array, *list, lenient)) return false;
    *appenders = std::move(list);
  }
  throttlingRules_ = std::move(throttlingRules);
  additionalThrottlingRules_ = std::move(additionalThrottlingRules);
  filter_ = std::move(filter);
  additionalFilter_ = std::move(additionalFilter);
  defaultAppenders_ = std::move(defaultAppenders);
  additionalAppenders_ = std::move(additionalAppenders);
  return true;
}

bool LoggingConfig::ReadAppenders(JsonArray& appenders, AppenderInfoList& output, bool lenient) const {
  AppenderInfoList read;
  read.reserve(appenders.GetLength());
  for (std::uint32_t index = 0; index < appenders.GetLength(); ++index) {
    JsonObject object;
    AppenderInfo appender;
    if (appenders.Get(index, object) && ReadAppender(object, appender)) {
      read.push_back(std::move(appender));
    } else if (!lenient) {
      return false;
    }
  }
  output = std::move(read);
  return true;
}

bool LoggingConfig::ReadAppender(JsonObject& appender, AppenderInfo& output) const {
  bool flushOnStop = true;
  auto built = ReadSpecificAppender(appender, flushOnStop);
  if (!built) return false;
  bool cache = true;
  if (!appender.Get("cache", cache, false)) return false;
  std::shared_ptr<RuleList> throttling;
  std::optional<JsonArray> rules;
  if (!appender.Get("throttling", rules, false)) return false;
  if (rules) {
    throttling = std::make_shared<RuleList>();
    for (std::uint32_t index = 0; index < rules->GetLength(); ++index) {
      JsonObject rule;
      ThrottlingCheckerConfig config;
      if (!rules->Get(index, rule) || !config.ReadFromJson(rule)) return false;
      throttling->push_back(config);
    }
  }
  std::shared_ptr<LoggingFilter> filters;
  std::optional<JsonObject> filterObject;
  std::string refusal;
  if (!appender.Get("filters", filterObject, false) ||
      (filterObject && !ReadFilterObject(*filterObject, filters, refusal))) {
    return false;
  }
  output = AppenderInfo{std::move(built), cache, flushOnStop, std::move(throttling), std::move(filters)};
  return true;
}

std::shared_ptr<ILoggerOutput> LoggingConfig::ReadSpecificAppender(JsonObject& appender, bool& flushOnStop) const {
  flushOnStop = true;
  LogLevel level = LogLevel::TRACE;
  std::string type;
  const auto lowerCaseLevel = [](const std::string& text, LogLevel& value) {
    return ParseLogLevel(text, LogLevelSpelling::LowerCase, value);
  };
  if (!appender.Get("level", level, lowerCaseLevel, true) || !appender.Get("type", type, true)) return nullptr;
  JsonAppenderKeys keys(appender);
  return BuildTypedOutput(type, level, keys, flushOnStop, *this, tokenExpander_);
}

std::shared_ptr<ILoggerOutput> LoggingConfig::CreateConsoleOutput(LogLevel level, bool colors, bool useStdErr,
                                                                  bool allowRawData) const {
  return std::make_shared<ConsoleLoggerOutput>(level, colors, useStdErr, allowRawData);
}

std::shared_ptr<ILoggerOutput> LoggingConfig::CreateUdpSyslogOutput(LogLevel level, const std::string& host,
                                                                    std::uint16_t port) const {
  return std::make_shared<RaknetSyslogLoggerOutput>(threadFactory_, level, host, port);
}

bool LoggingConfig::ReadFromConfig(const ConfigReader& reader) {
  defaultAppenders_ = std::make_shared<AppenderInfoList>();
  const ConfigReader logging(reader, "Logging");
  std::vector<std::string> names;
  if (!logging.GetList("appenders", names, true, ',')) return false;
  return ReadAppenders(ConfigReader(logging, "Appender"), names);
}

bool LoggingConfig::ReadAppenders(const ConfigReader& appenderReader, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    AppenderInfo appender;
    if (!ReadAppender(ConfigReader(appenderReader, name), appender)) return false;
    defaultAppenders_->push_back(std::move(appender));
  }
  return true;
}

bool LoggingConfig::ReadAppender(const ConfigReader& reader, AppenderInfo& output) const {
  LogLevel level = LogLevel::TRACE;
  std::string type;
  bool cache = true;
  const auto upperCaseLevel = [](const std::string& text, LogLevel& value) {
    return ParseLogLevel(text, LogLevelSpelling::UpperCase, value);
  };
  if (!reader.Get("level", level, upperCaseLevel, true) || !reader.Get("type", type, true) ||
      !reader.Get("cache", cache, false)) {
    return false;
  }
  bool flushOnStop = true;
  IniAppenderKeys keys(reader);
  auto built = BuildTypedOutput(type, level, keys, flushOnStop, *this, tokenExpander_);
  if (!built) return false;
  output = AppenderInfo{std::move(built), cache, flushOnStop, nullptr, nullptr};
  return true;
}

LoggerOutputSet LoggingConfig::PrepareLoggerOutputs(const LoggerOutputSet& previous) const {
  std::shared_ptr<RuleList> globalRules;
  if (throttlingRules_ || additionalThrottlingRules_) {
    globalRules = std::make_shared<RuleList>();
    for (const auto& rules : {throttlingRules_, additionalThrottlingRules_}) {
      if (rules) globalRules->insert(globalRules->end(), rules->begin(), rules->end());
    }
  }
  std::shared_ptr<LoggingFilter> globalFilter;
  if (filter_ || additionalFilter_) {
    globalFilter = std::make_shared<LoggingFilter>();
    for (const auto& filter : {filter_, additionalFilter_}) {
      if (filter) MergeFilter(*filter, *globalFilter);
    }
  }

  std::map<std::string, std::shared_ptr<ILoggerOutput>> index;
  for (const auto& output : previous) {
    for (auto current = output; current; current = current->GetInnerOutput()) index[current->GetSignature()] = current;
  }

  LoggerOutputSet result;
  for (const auto& appenders : {defaultAppenders_, additionalAppenders_}) {
    if (!appenders) continue;
    for (const auto& appender : *appenders) {
      auto current = ReuseBySignature(index, appender.output);
      if (appender.cache) {
        // Bounded, so a flood cannot exhaust memory while the output falls behind.
        current =
            ReuseBySignature(index, std::make_shared<CachingLoggerOutput>(threadFactory_, current, appender.flushOnStop,
                                                                          kDefaultMaxQueuedLogEntries, 0));
      }
      const auto& rules = appender.throttling ? appender.throttling : globalRules;
      if (rules && !rules->empty()) {
        current = ReuseBySignature(index, std::make_shared<ThrottlingLoggerOutput>(current, rules));
      }
      const auto& filter = appender.filters ? appender.filters : globalFilter;
      if (filter && !filter->IsEmpty()) {
        current = ReuseBySignature(index, std::make_shared<FilteringLoggerOutput>(current, filter));
      }
      if (current->Initialize()) result.insert(current);
    }
  }
  return result;
}

}  // namespace zarn
