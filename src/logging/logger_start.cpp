#include "logging/logger_start.h"

#include "file_system/directory_listing.h"
#include "file_system/file_attributes.h"
#include "file_system/file_system_errors.h"
#include "file_system/path.h"
#include "fundamentals/platform.h"
#include "fundamentals/version.h"
#include "service_library/logger.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavrel::logging {

using service_library::Logger;

namespace {

// Replaces a link at the log file's place by an empty regular file; the link's target stays as it was.
void replaceLinkByEmptyFile(const file_system::Path& logFile) {
  const std::string& path = logFile.string();
  if (!file_system::isSymlink(path)) {
    return;
  }
  if (::unlink(path.c_str()) != 0) {
    throw file_system::FileError(path, fmt::format("The link could not be removed: {}", std::strerror(errno)));
  }
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    throw file_system::FileError(path, fmt::format("The file could not be created: {}", std::strerror(errno)));
  }
  ::close(descriptor);
}

struct PreparedStart {
  std::string filePath;
  std::string versionText;
};

PreparedStart prepare(const std::string& fileName, const fundamentals::Version& version,
                      const file_system::Path& logsFolder) {
  const file_system::Path logFile = logsFolder / fileName;
  replaceLinkByEmptyFile(logFile);
  return {logFile.string(), fmt::format("{}", version)};
}

int bitnessNumber(fundamentals::platform::OsBitness bitness) {
  return bitness == fundamentals::platform::OsBitness::bits64 ? 64 : 32;
}

void logMachineFacts() {
  Logger::Info("Platform identification: {} {}-bit", fmt::format("{}", fundamentals::platform::operatingSystem()),
               bitnessNumber(fundamentals::platform::osBitness()));
  std::error_code error;
  std::filesystem::path workingDirectory = std::filesystem::current_path(error);
  if (!error) {
    workingDirectory = std::filesystem::canonical(workingDirectory, error);
  }
  const std::string directory = error ? std::string() : workingDirectory.string();
  Logger::Info("Current working directory: '{}', filesystem: '{}'.", directory,
               directory.empty() ? std::string() : file_system::filesystem(directory));
}

}  // namespace

void startLoggerFile(const std::string& loggerName, const std::string& fileName, const LoggerConfig& config,
                     const fundamentals::Version& version, std::string_view buildDate,
                     const file_system::Path& logsFolder) {
  const PreparedStart start = prepare(fileName, version, logsFolder);
  Logger::Start(loggerName, start.filePath, start.versionText, std::string(buildDate), config.loggingChannels,
                config.loggingLevel, config.maxLogFiles, config.maxLogFileSize, config.consoleChannelStream,
                config.splitClientLogs);
  logMachineFacts();
}

void changeLoggerFile(const std::string& loggerName, const std::string& fileName, const LoggerConfig& config,
                      const fundamentals::Version& version, std::string_view buildDate,
                      const file_system::Path& logsFolder) {
  const PreparedStart start = prepare(fileName, version, logsFolder);
  Logger::ChangeLogFile(loggerName, start.filePath, start.versionText, std::string(buildDate), config.loggingChannels,
                        config.loggingLevel, config.maxLogFiles, config.maxLogFileSize, config.consoleChannelStream,
                        config.splitClientLogs);
}

}  // namespace tavrel::logging
