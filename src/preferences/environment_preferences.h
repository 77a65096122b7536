#pragma once
// The logging settings of the shared "environment.json": main level, channels with their
// levels, rotation and split channel files. The file is read once per process; a missing or
// unreadable file gives the defaults (level 6, no channels, 5 files of 5 MB, one file).
//
//   const auto config = environment_preferences::loggerConfig(true, ConsoleChannelStream::NoConsole);
//   logging_tavrel::startTavrelLogger("client", "Client.log", config);
//   if (environment_preferences::isLoggingChannelOnLevelEnabled("Analytics", 6)) ...

#include "logging/logger_config.h"

#include <cstdint>
#include <string_view>

namespace tavrel::preferences::environment_preferences {

// `splitChannelFiles`: whether the caller wants one file per channel at all; the result splits
// only when "splitClientLogs" asks for it too.
logging::LoggerConfig loggerConfig(bool splitChannelFiles, service_library::ConsoleChannelStream console);

// True when the channel is configured with a level at least as verbose as `level`
// (1 fatal ... 6 information ... 8 trace); false for a channel that is not configured.
bool isLoggingChannelOnLevelEnabled(std::string_view channel, std::uint32_t level);

namespace internals {
// Forgets what was read so that the next call reads "environment.json" again (tests only).
void resetEnvironmentPreferences();
}  // namespace internals

}  // namespace tavrel::preferences::environment_preferences
