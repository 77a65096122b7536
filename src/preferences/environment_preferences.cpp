#include "preferences/environment_preferences.h"

#include "service_library/application_environment.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace tavrel::preferences::environment_preferences {

using service_library::Logger;

namespace {

constexpr std::uint32_t defaultLoggingLevel = 6;
constexpr std::uint32_t defaultMaxLogFiles = 5;
constexpr std::uint32_t defaultMaxLogFileSize = 5;

struct LoggingSettings {
  service_library::Logger::ChannelLevels channels;
  std::uint32_t level = defaultLoggingLevel;
  std::uint32_t maxLogFiles = defaultMaxLogFiles;
  std::uint32_t maxLogFileSize = defaultMaxLogFileSize;
  bool splitClientLogs = false;
};

std::mutex settingsMutex;
std::optional<LoggingSettings> settings;
std::optional<std::map<std::string, std::uint32_t, std::less<>>> channelLevels;

Poco::JSON::Object::Ptr readEnvironmentFile() {
  const std::filesystem::path path =
      std::filesystem::path(service_library::ApplicationEnvironment::GetApplicationSupportRootPath()) /
      "environment.json";
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return {};
  }
  std::stringstream contents;
  contents << file.rdbuf();
  Poco::JSON::Parser parser;
  return parser.parse(contents.str()).extract<Poco::JSON::Object::Ptr>();
}

bool isPresent(const Poco::JSON::Object& root, const std::string& key) {
  return root.has(key) && !root.isNull(key);
}

std::uint32_t positiveOrDefault(const Poco::JSON::Object& root, const std::string& key, std::uint32_t fallback) {
  if (!isPresent(root, key)) {
    return fallback;
  }
  const auto value = root.get(key).convert<std::int64_t>();
  if (value <= 0) {
    if (key == "maxLogFiles") {
      Logger::Warning("maxLogFiles read from environment.json ({}) is non-positive, defaulting to {}.", value,
                      fallback);
    } else {
      Logger::Warning("maxLogFileSize read from environment.json ({}) is non-positive, defaulting to {}.", value,
                      fallback);
    }
    return fallback;
  }
  return static_cast<std::uint32_t>(std::min<std::int64_t>(value, UINT32_MAX));
}

std::uint32_t levelOf(const Poco::Dynamic::Var& value) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value.convert<std::int64_t>(), 0, UINT32_MAX));
}

void readChannels(const Poco::JSON::Object& root, LoggingSettings& result) {
  if (!isPresent(root, "loggingChannels")) {
    return;
  }
  try {
    const auto channels = root.getArray("loggingChannels");
    if (channels.isNull()) {
      throw Poco::DataFormatException("loggingChannels is not an array");
    }
    for (const auto& element : *channels) {
      if (element.isString()) {
        result.channels.emplace_back(element.convert<std::string>(), result.level);
      } else if (element.type() == typeid(Poco::JSON::Object::Ptr)) {
        const auto channel = element.extract<Poco::JSON::Object::Ptr>();
        result.channels.emplace_back(channel->getValue<std::string>("name"), levelOf(channel->get("level")));
      } else {
        Logger::Warning("Log channel element is neither a string nor an object. Skipping.");
      }
    }
  } catch (const Poco::Exception& error) {
    result.channels.clear();
    Logger::ExceptionWarning(error, "Could not read logging channel information.");
  }
}

LoggingSettings readLoggingSettings() {
  LoggingSettings result;
  try {
    const auto root = readEnvironmentFile();
    if (root.isNull()) {
      return result;
    }
    if (isPresent(*root, "loggingLevel")) {
      result.level = levelOf(root->get("loggingLevel"));
    }
    readChannels(*root, result);
    result.maxLogFiles = positiveOrDefault(*root, "maxLogFiles", defaultMaxLogFiles);
    result.maxLogFileSize = positiveOrDefault(*root, "maxLogFileSize", defaultMaxLogFileSize);
    if (isPresent(*root, "splitClientLogs")) {
      result.splitClientLogs = root->get("splitClientLogs").convert<bool>();
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Could not read the logging settings of environment.json; using the defaults.");
    return LoggingSettings{};
  }
  return result;
}

const LoggingSettings& loggingSettings() {
  if (!settings) {
    settings = readLoggingSettings();
  }
  return *settings;
}

}  // namespace

logging::LoggerConfig loggerConfig(bool splitChannelFiles, service_library::ConsoleChannelStream console) {
  std::lock_guard lock(settingsMutex);
  const LoggingSettings& read = loggingSettings();
  logging::LoggerConfig config;
  config.loggingChannels = read.channels;
  config.loggingLevel = read.level;
  config.maxLogFiles = read.maxLogFiles;
  config.maxLogFileSize = read.maxLogFileSize;
  config.consoleChannelStream = console;
  config.splitClientLogs = splitChannelFiles && read.splitClientLogs;
  return config;
}

bool isLoggingChannelOnLevelEnabled(std::string_view channel, std::uint32_t level) {
  std::lock_guard lock(settingsMutex);
  if (!channelLevels) {
    channelLevels.emplace();
    for (const auto& [name, channelLevel] : loggingSettings().channels) {
      channelLevels->emplace(name, channelLevel);
    }
  }
  const auto found = channelLevels->find(channel);
  return found != channelLevels->end() && found->second >= level;
}

namespace internals {

void resetEnvironmentPreferences() {
  std::lock_guard lock(settingsMutex);
  settings.reset();
  channelLevels.reset();
}

}  // namespace internals

}  // namespace tavrel::preferences::environment_preferences
