#pragma once
// The process-wide logger of the client and of every program built on its foundation.
//
// The start-up code calls `Logger::Start` once; from then on each line goes to a size-rotated
// log file, to the buffer of recent lines kept for problem reports, optionally to the console
// and, for configured channels, optionally to a file of their own. Log operations take a {fmt}
// format string checked at compile time and never throw.
//
//   Logger::Start("Client", logsPath + "/Client.log", "2.0.89.99", "2025-10-15 15:45",
//                 {{"FileSystem", 7}}, 6, 5, 5, ConsoleChannelStream::NoConsole, false);
//   Logger::Info("Installing {} into '{}'.", productId, folder);
//   Logger::ChannelDebug(fileSystemChannel, "Moving {} to {}", from, to);
//   Logger::ExceptionError(pocoError, "Could not read {}", file);

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Poco {
class Exception;
}

namespace tavrel::service_library {

enum class ConsoleChannelStream : std::int32_t {
  NoConsole = 0,
  StandardLog = 1,  // any other non-zero value behaves like this one
  StandardError = 2,
};

class Logger {
public:
  struct LoggerContext {
    std::string name;
    std::uint32_t level = 0;
    bool enabled = false;

    bool operator==(const std::string& channelName) const { return name == channelName; }
    bool operator==(std::string_view channelName) const { return name == channelName; }
    // Without it a literal would convert equally well to either of the above.
    bool operator==(const char* channelName) const { return name == channelName; }
  };

  // Channel name and its level (1 fatal ... 8 trace), in configuration order.
  using ChannelLevels = std::vector<std::pair<std::string, unsigned>>;

  // Does nothing when the logger has already been started.
  static void Start(const std::string& name, const std::string& filePath, const std::string& version,
                    const std::string& buildDate, const ChannelLevels& channels, unsigned level, unsigned maxFiles,
                    unsigned maxFileSizeMb, ConsoleChannelStream console, bool splitChannelFiles);
  // Re-targets the running logger (and every channel) to new files and settings.
  static void ChangeLogFile(const std::string& name, const std::string& filePath, const std::string& version,
                            const std::string& buildDate, const ChannelLevels& channels, unsigned level,
                            unsigned maxFiles, unsigned maxFileSizeMb, ConsoleChannelStream console,
                            bool splitChannelFiles);

  static bool IsChannelEnabled(std::string_view channel);
  static bool GetContext(std::string_view channel, LoggerContext& context);
  static bool IsDebugEnabled();
  static bool IsTraceEnabled();
  // The most recent lines of all loggers, oldest first, each followed by "\n".
  static std::string GetRecentLogs();

  static std::string formatMessagePrefix(std::string_view name);

  template <typename... Args>
  static std::string Format(std::string_view name, fmt::format_string<Args...> format, Args&&... args) {
    return vformat(name, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static std::string Format(const Poco::Exception& exception, std::string_view name, fmt::format_string<Args...> format,
                            Args&&... args) {
    return vformat(name, format, fmt::make_format_args(args...)) + exceptionSuffix(exception);
  }

  template <typename... Args>
  static void Fatal(fmt::format_string<Args...> format, Args&&... args) noexcept {
    logMain(1, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void Critical(fmt::format_string<Args...> format, Args&&... args) noexcept {
    logMain(2, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void Error(fmt::format_string<Args...> format, Args&&... args) noexcept {
    logMain(3, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void Warning(fmt::format_string<Args...> format, Args&&... args) noexcept {
    logMain(4, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void Notice(fmt::format_string<Args...> format, Args&&... args) noexcept {
    logMain(5, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void Info(fmt::format_string<Args...> format, Args&&... args) noexcept {
    logMain(6, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void Debug(fmt::format_string<Args...> format, Args&&... args) noexcept {
    logMain(7, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void Trace(fmt::format_string<Args...> format, Args&&... args) noexcept {
    logMain(8, format, fmt::make_format_args(args...));
  }

  template <typename... Args>
  static void ChannelError(std::string_view channel, fmt::format_string<Args...> format, Args&&... args) noexcept {
    logChannel(channel, 3, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ChannelWarning(std::string_view channel, fmt::format_string<Args...> format, Args&&... args) noexcept {
    logChannel(channel, 4, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ChannelNotice(std::string_view channel, fmt::format_string<Args...> format, Args&&... args) noexcept {
    logChannel(channel, 5, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ChannelInfo(std::string_view channel, fmt::format_string<Args...> format, Args&&... args) noexcept {
    logChannel(channel, 6, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ChannelDebug(std::string_view channel, fmt::format_string<Args...> format, Args&&... args) noexcept {
    logChannel(channel, 7, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ChannelTrace(std::string_view channel, fmt::format_string<Args...> format, Args&&... args) noexcept {
    logChannel(channel, 8, format, fmt::make_format_args(args...));
  }

  template <typename... Args>
  static void ExceptionFatal(const Poco::Exception& exception, fmt::format_string<Args...> format,
                             Args&&... args) noexcept {
    logException(exception, 1, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ExceptionCritical(const Poco::Exception& exception, fmt::format_string<Args...> format,
                                Args&&... args) noexcept {
    logException(exception, 2, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ExceptionError(const Poco::Exception& exception, fmt::format_string<Args...> format,
                             Args&&... args) noexcept {
    logException(exception, 3, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ExceptionWarning(const Poco::Exception& exception, fmt::format_string<Args...> format,
                               Args&&... args) noexcept {
    logException(exception, 4, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ExceptionInfo(const Poco::Exception& exception, fmt::format_string<Args...> format,
                            Args&&... args) noexcept {
    logException(exception, 6, format, fmt::make_format_args(args...));
  }
  template <typename... Args>
  static void ExceptionDebug(const Poco::Exception& exception, fmt::format_string<Args...> format,
                             Args&&... args) noexcept {
    logException(exception, 7, format, fmt::make_format_args(args...));
  }

private:
  static std::string vformat(std::string_view name, fmt::string_view format, fmt::format_args args);
  static std::string exceptionSuffix(const Poco::Exception& exception);
  static void logMain(int priority, fmt::string_view format, fmt::format_args args) noexcept;
  static void logChannel(std::string_view channel, int priority, fmt::string_view format,
                         fmt::format_args args) noexcept;
  static void logException(const Poco::Exception& exception, int priority, fmt::string_view format,
                           fmt::format_args args) noexcept;
};

}  // namespace tavrel::service_library
