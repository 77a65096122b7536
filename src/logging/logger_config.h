#pragma once
// The settings with which a process starts its log files: level, channels, rotation, console
// and split channel files. The settings subsystem fills one from "environment.json"
// (`preferences::environment_preferences::loggerConfig`); `startLoggerFile` hands its members
// to `Logger::Start`.
//
//   logging::LoggerConfig config;
//   config.loggingChannels = {{"FileSystem", 7}};
//   logging::startLoggerFile("client", "Client.log", config, version, builtOn, logsFolder);

#include "service_library/logger.h"

#include <cstdint>

namespace tavrel::logging {

struct LoggerConfig {
  service_library::Logger::ChannelLevels loggingChannels;
  std::uint32_t loggingLevel = 6;
  std::uint32_t maxLogFiles = 5;
  std::uint32_t maxLogFileSize = 5;  // megabytes
  service_library::ConsoleChannelStream consoleChannelStream = service_library::ConsoleChannelStream::NoConsole;
  bool splitClientLogs = false;
};

}  // namespace tavrel::logging
