#pragma once
// Starting the client's log file with the client's own version, build date and logs folder.
// Every process of the client calls `startTavrelLogger` first thing.
//
//   logging_tavrel::startTavrelLogger("client_renderer", "ClientHelper.log",
//       preferences::environment_preferences::loggerConfig(false, ConsoleChannelStream::NoConsole));
//   logging_tavrel::changeTavrelLogger("client_renderer", "ClientHelper-gpu.log", config);

#include "logging/logger_config.h"

#include <string>

namespace tavrel::logging_tavrel {

void startTavrelLogger(const std::string& loggerName, const std::string& fileName, const logging::LoggerConfig& config);
void changeTavrelLogger(const std::string& loggerName, const std::string& fileName,
                        const logging::LoggerConfig& config);

}  // namespace tavrel::logging_tavrel
