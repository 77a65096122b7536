#pragma once
// Starting the process-wide logger on a file inside a logs folder, or switching it to another
// file, and recording a few facts about the machine when it starts.
//
// A symbolic link planted at the log file's place is replaced by an empty regular file first,
// so the logger never writes through a link.
//
//   logging::startLoggerFile("client", "Client.log", config, Version{"2.0.89.99"},
//                            "2025-10-15 15:45", file_system::Path(logsFolder));

#include "logging/logger_config.h"

#include <string>
#include <string_view>

namespace tavrel::fundamentals {
class Version;
}
namespace tavrel::file_system {
class Path;
}

namespace tavrel::logging {

// Starts the logger (a no-op for the logger when it already runs) and then logs the platform
// and the working directory. Throws the file-system error when a link at the log file's place
// cannot be replaced.
void startLoggerFile(const std::string& loggerName, const std::string& fileName, const LoggerConfig& config,
                     const fundamentals::Version& version, std::string_view buildDate,
                     const file_system::Path& logsFolder);
// Moves the running logger to another file with the given settings; logs nothing of its own.
void changeLoggerFile(const std::string& loggerName, const std::string& fileName, const LoggerConfig& config,
                      const fundamentals::Version& version, std::string_view buildDate,
                      const file_system::Path& logsFolder);

}  // namespace tavrel::logging
