#include "preferences/environment_preferences.h"

#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "preferences/preferences.h"
#include "preferences/settings_file.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

namespace tavrel::preferences::environment_preferences {

using service_library::Logger;

namespace {

constexpr std::uint32_t fallbackLogFiles = 5;
constexpr std::uint32_t fallbackLogFileSize = 5;
constexpr std::int32_t defaultSelfUpdateGeneration = 7;

bool isPresent(const Poco::JSON::Object& root, const std::string& key) { return root.has(key) && !root.isNull(key); }

template <typename T>
fundamentals::Optional<T> converted(const Poco::JSON::Object& root, const std::string& key) {
  if (!isPresent(root, key)) return std::nullopt;
  try {
    return root.get(key).convert<T>();
  } catch (const Poco::Exception&) {
    return std::nullopt;
  }
}

// Present but null or not convertible: read as absent, so no caller is handed an exception.
template <typename T>
fundamentals::Optional<T> optionalMember(const Poco::JSON::Object& root, const std::string& key) {
  if (!root.has(key)) return std::nullopt;
  auto value = converted<T>(root, key);
  if (!value) Logger::Warning("The member '{}' of environment.json is not usable; it is ignored.", key);
  return value;
}

std::uint32_t positiveCount(const Poco::JSON::Object& root, const std::string& key, std::uint32_t fallback,
                            const char* warning) {
  const auto value = converted<std::uint32_t>(root, key).value_or(fallback);
  if (value == 0) {
    Logger::Warning(fmt::runtime(warning), 0, fallback);
    return fallback;
  }
  return value;
}

void readChannels(const Poco::JSON::Object& root, std::uint32_t level, Environment& result) {
  try {
    const auto channels = root.getArray("loggingChannels");
    if (!channels) throw Poco::DataFormatException("'loggingChannels' is missing or not an array");
    for (const auto& element : *channels) {
      if (element.isString()) {
        result.loggingChannels.emplace_back(element.extract<std::string>(), level);
      } else if (element.type() == typeid(Poco::JSON::Object::Ptr)) {
        const auto channel = element.extract<Poco::JSON::Object::Ptr>();
        if (!channel->has("name") || !channel->has("level")) {
          throw Poco::DataFormatException("A channel lacks its 'name' or 'level'");
        }
        result.loggingChannels.emplace_back(channel->get("name").convert<std::string>(),
                                            channel->get("level").convert<std::uint32_t>());
      } else {
        Logger::Warning("Log channel element is neither a string nor an object. Skipping.");
      }
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Could not read logging channel information.");
  }
}

void readEndpoints(const Poco::JSON::Object& root, Environment& result) {
  if (!isPresent(root, "endpoints")) return;
  try {
    const auto endpoints = root.getObject("endpoints");
    if (!endpoints) throw Poco::DataFormatException("'endpoints' is not an object");
    for (const auto& service : endpoints->getNames()) {
      const auto host = endpoints->get(service);
      if (host.isEmpty()) throw Poco::DataFormatException("The host of '" + service + "' is null");
      result.endpointOverrides.try_emplace(service, host.convert<std::string>());
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Could not read endpoint override information.");
  }
}

Environment readEnvironment(const Poco::JSON::Object& root) {
  Environment result;
  result.loggingLevel = converted<std::uint32_t>(root, "loggingLevel").value_or(result.loggingLevel);
  result.updateChannel = optionalMember<std::string>(root, "updateChannel");
  result.selfUpdateGeneration = optionalMember<std::int32_t>(root, "selfUpdateGeneration");
  readChannels(root, result.loggingLevel, result);
  result.maxLogFiles = positiveCount(root, "maxLogFiles", fallbackLogFiles,
                                     "maxLogFiles read from environment.json ({}) is non-positive, defaulting to {}.");
  result.maxLogFileSize =
      positiveCount(root, "maxLogFileSize", fallbackLogFileSize,
                    "maxLogFileSize read from environment.json ({}) is non-positive, defaulting to {}.");
  result.splitClientLogs = converted<bool>(root, "splitClientLogs").value_or(false);
  readEndpoints(root, result);
  return result;
}

// What one reading of the file gives, with the channel map built on first use.
struct State {
  EnvironmentJsonParser parser;
  std::once_flag channelMapBuilt;
  std::unordered_map<std::string, std::int64_t> channelLevels;
};

std::mutex stateMutex;
// Every state ever made stays alive, so that a reader never holds a dangling one after a reset.
std::list<std::unique_ptr<State>> states;
std::atomic<State*> current{nullptr};

State& state() {
  State* found = current.load(std::memory_order_acquire);
  if (!found) {
    std::lock_guard lock(stateMutex);
    found = current.load(std::memory_order_relaxed);
    if (!found) {
      states.push_back(std::make_unique<State>());
      found = states.back().get();
      found->parser.initialize();
      current.store(found, std::memory_order_release);
    }
  }
  return *found;
}

const Environment& environment() { return state().parser.environment(); }

}  // namespace

void EnvironmentJsonParser::initialize() const {
  if (initialized_) return;
  initialized_ = true;
  const std::string path = fundamentals::constants::environmentFilePath();
  if (!file_system::fileExists(file_system::Path(path))) return;
  if (const auto root = preferences::internals::readSharedJsonFile(path)) environment_ = readEnvironment(*root);
}

const Environment& EnvironmentJsonParser::environment() const {
  initialize();
  return environment_;
}

fundamentals::Optional<std::string> endpointOverride(const std::string& service) {
  const auto& overrides = environment().endpointOverrides;
  const auto found = overrides.find(service);
  if (found == overrides.end()) return std::nullopt;
  return found->second;
}

fundamentals::Optional<std::string> updateChannel() { return environment().updateChannel; }

std::string currentUpdateChannel() {
  if (const auto channel = environment().updateChannel) return *channel;
  const bool publicBetas = fundamentals::Singleton<Preferences, std::mutex>::Instance().publicBetasEnabled();
  return std::string(publicBetas ? fundamentals::constants::previewUpdateChannel
                                 : fundamentals::constants::defaultUpdateChannel);
}

std::int32_t selfUpdateGeneration() { return environment().selfUpdateGeneration.value_or(defaultSelfUpdateGeneration); }

logging::LoggerConfig loggerConfig(bool splitChannelFiles, service_library::ConsoleChannelStream console) {
  const auto& read = environment();
  logging::LoggerConfig config;
  config.loggingChannels.assign(read.loggingChannels.begin(), read.loggingChannels.end());
  config.loggingLevel = read.loggingLevel;
  config.maxLogFiles = read.maxLogFiles;
  config.maxLogFileSize = read.maxLogFileSize;
  config.consoleChannelStream = console;
  config.splitClientLogs = splitChannelFiles && read.splitClientLogs;
  return config;
}

bool isLoggingChannelOnLevelEnabled(const std::string_view& channel, LoggerLevel level) {
  auto& current = state();
  std::call_once(current.channelMapBuilt, [&current] {
    for (const auto& [name, channelLevel] : current.parser.environment().loggingChannels) {
      current.channelLevels.try_emplace(name, channelLevel);
    }
  });
  const auto found = current.channelLevels.find(std::string(channel));
  return found != current.channelLevels.end() && found->second >= static_cast<std::int64_t>(level);
}

bool isLoggingChannelOnLevelEnabled(std::string_view channel, std::uint32_t level) {
  return isLoggingChannelOnLevelEnabled(channel, static_cast<LoggerLevel>(level));
}

void deleteEnvironmentJson() {
  file_system::deleteFile(file_system::Path(fundamentals::constants::environmentFilePath()));
}

namespace internals {

void resetEnvironmentPreferences() { current.store(nullptr, std::memory_order_release); }

}  // namespace internals

}  // namespace tavrel::preferences::environment_preferences
