#pragma once
// The installation's "environment.json" in the shared support folder: logging (level,
// channels with their levels, rotation, split channel files), the update channel, the
// generation of self-update files and overrides of service hosts. The file is read once per
// process, on the first call of any function here; a missing or unreadable file gives the
// defaults (level 6, no channels, 10 files of 5 MB, one file, no channel, generation 7).
//
//   const auto config = environment_preferences::loggerConfig(true, ConsoleChannelStream::NoConsole);
//   logging_tavrel::startTavrelLogger("client", "Client.log", config);
//   if (environment_preferences::isLoggingChannelOnLevelEnabled("Analytics", 6)) ...
//   const auto host = environment_preferences::endpointOverride("auth");

#include "fundamentals/optional.h"
#include "logging/logger_config.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrel::preferences::environment_preferences {

// The logger's numbering of levels.
enum class LoggerLevel : std::uint32_t {
  Fatal = 1,
  Critical = 2,
  Error = 3,
  Warning = 4,
  Notice = 5,
  Information = 6,
  Debug = 7,
  Trace = 8,
};

// The values of the file. Members that are absent, or do not convert, keep these defaults;
// a null or unconvertible "updateChannel" or "selfUpdateGeneration" reads as absent.
struct Environment {
  fundamentals::Optional<std::string> updateChannel;
  fundamentals::Optional<std::int32_t> selfUpdateGeneration;
  std::vector<std::pair<std::string, std::uint32_t>> loggingChannels;
  std::uint32_t loggingLevel = 6;
  std::uint32_t maxLogFiles = 10;
  std::uint32_t maxLogFileSize = 5;
  bool splitClientLogs = false;
  std::unordered_map<std::string, std::string> endpointOverrides;
};

// Reads the file once; later calls of `initialize` do nothing.
class EnvironmentJsonParser {
public:
  void initialize() const;
  const Environment& environment() const;

private:
  mutable bool initialized_ = false;
  mutable Environment environment_;
};

fundamentals::Optional<std::string> endpointOverride(const std::string& service);
fundamentals::Optional<std::string> updateChannel();
// The file's channel, else "preview" when public betas are on, else "master".
std::string currentUpdateChannel();
// The file's "selfUpdateGeneration", else 7.
std::int32_t selfUpdateGeneration();

// `splitChannelFiles`: whether the caller wants one file per channel at all; the result splits
// only when "splitClientLogs" asks for it too.
logging::LoggerConfig loggerConfig(bool splitChannelFiles, service_library::ConsoleChannelStream console);

// True when the channel is listed with a level at least as verbose as `level` (its first
// listing counts); a channel that is not listed is never enabled.
bool isLoggingChannelOnLevelEnabled(const std::string_view& channel, LoggerLevel level);
bool isLoggingChannelOnLevelEnabled(std::string_view channel, std::uint32_t level);

// Deletes the file for later processes; this process keeps what it read. Throws `FileError`.
void deleteEnvironmentJson();

namespace internals {
// Forgets what was read so that the next call reads "environment.json" again (tests only).
void resetEnvironmentPreferences();
}  // namespace internals

}  // namespace tavrel::preferences::environment_preferences
