#include "service_library/logger.h"

#include "service_library/environment_settings.h"
#include "service_library/recent_memory_buffer_channel.h"

#include <Poco/AutoPtr.h>
#include <Poco/ConsoleChannel.h>
#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileChannel.h>
#include <Poco/FormattingChannel.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Path.h>
#include <Poco/PatternFormatter.h>
#include <Poco/SplitterChannel.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace tavrel::service_library {

namespace {

using Poco::AutoPtr;

// Log files hold partly masked credentials: never writable or executable by others.
constexpr mode_t logFileModeMask = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

bool restrictLogFilePermissions(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return false;
  }
  return ::chmod(path.c_str(), status.st_mode & logFileModeMask) == 0;
}

// Creates a missing log file with the user's own permissions before POCO opens it.
void createLogFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, logFileModeMask);
  if (descriptor >= 0) {
    ::close(descriptor);
  }
}

// A file channel whose new files (after a rotation) get the same restricted permissions.
class RestrictedFileChannel : public Poco::FileChannel {
public:
  explicit RestrictedFileChannel(const std::string& path) : Poco::FileChannel(path) {}

  void log(const Poco::Message& message) override {
    Poco::FileChannel::log(message);
    const std::lock_guard lock(mutex_);
    const auto currentSize = size();
    // A file that shrank was replaced by a rotation.
    if (!seenFile_ || currentSize < lastSize_) {
      restrictLogFilePermissions(path());
      seenFile_ = true;
    }
    lastSize_ = currentSize;
  }

protected:
  ~RestrictedFileChannel() override = default;

private:
  std::mutex mutex_;
  bool seenFile_ = false;
  Poco::UInt64 lastSize_ = 0;
};

// The channel of one POCO logger for the whole process. It forwards the lines at or below its
// level to the current outputs; target and level change together, so a restart never writes a
// line to the new outputs at a level that only the old configuration allowed, and a logger that
// the new configuration leaves out writes nowhere.
class LoggerForwarder : public Poco::Channel {
public:
  void setTarget(AutoPtr<Poco::Channel> target, int level) {
    const std::lock_guard lock(mutex_);
    target_ = std::move(target);
    level_ = level;
  }

  void log(const Poco::Message& message) override {
    AutoPtr<Poco::Channel> target;
    {
      const std::lock_guard lock(mutex_);
      if (message.getPriority() > level_) return;
      target = target_;
    }
    if (target) {
      target->log(message);
    }
  }

protected:
  ~LoggerForwarder() override = default;

private:
  std::mutex mutex_;
  AutoPtr<Poco::Channel> target_;
  int level_ = 0;
};

using ContextTable = std::vector<Logger::LoggerContext>;

struct LoggerState {
  AutoPtr<RecentMemoryBufferChannel> recentLines{new RecentMemoryBufferChannel};
  std::string name = "Default";
  std::string filePath;
  bool started = false;  // the log files are open

  std::mutex mutex;  // guards name and contexts while the logger is re-targeted
  std::shared_ptr<const ContextTable> contexts = std::make_shared<ContextTable>();

  std::mutex startMutex;
  AutoPtr<LoggerForwarder> rootChannel{new LoggerForwarder};
  std::map<std::string, AutoPtr<LoggerForwarder>> forwarders;  // by POCO logger name
};

// Never destroyed: threads may still log while static objects are torn down.
LoggerState& state() {
  static LoggerState* instance = new LoggerState;
  return *instance;
}

// The buffer of recent lines exists before main, as problem reports expect it.
[[maybe_unused]] const bool stateCreatedBeforeMain = (state(), true);

std::string mainLoggerName() {
  auto& s = state();
  const std::lock_guard lock(s.mutex);
  return s.name;
}

std::shared_ptr<const ContextTable> contextTable() {
  auto& s = state();
  const std::lock_guard lock(s.mutex);
  return s.contexts;
}

AutoPtr<Poco::PatternFormatter> defaultLogPatternFormatter() {
  AutoPtr<Poco::PatternFormatter> formatter(new Poco::PatternFormatter("%Y-%m-%d %H:%M:%S.%i [%p][%T (%I)] %t"));
  formatter->setProperty("times", "local");
  return formatter;
}

AutoPtr<Poco::Channel> formatted(AutoPtr<Poco::Channel> channel) {
  return new Poco::FormattingChannel(defaultLogPatternFormatter(), channel);
}

// Opened at once, so that a file that cannot be written fails the start, not every line.
AutoPtr<Poco::Channel> openFileChannel(const std::string& path, unsigned maxFiles, unsigned maxFileSizeMb) {
  createLogFile(path);
  AutoPtr<RestrictedFileChannel> channel(new RestrictedFileChannel(path));
  channel->setProperty("flush", "false");
  channel->setProperty("rotation", std::to_string(maxFileSizeMb) + " M");
  channel->setProperty("purgeCount", std::to_string(maxFiles));
  channel->open();
  return formatted(channel);
}

std::string insertChannelName(const std::string& filePath, const std::string& channel) {
  Poco::Path path(filePath);
  path.setBaseName(fmt::format("{}-{}", path.getBaseName(), channel));
  return path.toString();
}

// A bare file name lives in the working folder, which exists.
void makeLogFolder(const std::string& filePath) {
  const std::string folderPath = std::filesystem::path(filePath).parent_path().string();
  if (folderPath.empty()) return;
  Poco::File folder(folderPath);
  if (!folder.exists()) {
    folder.createDirectories();
  } else if (!folder.isDirectory()) {
    folder.remove(false);
    folder.createDirectories();
  }
}

// The exception being handled, after `context`, as start-up failures are reported.
std::string describeCurrentFailure(const std::string& context) {
  try {
    throw;
  } catch (const Poco::Exception& error) {
    return context + ". " + error.what() + " " + error.message();
  } catch (const std::exception& error) {
    return context + ". " + error.what();
  } catch (...) {
    return context + ".";
  }
}

void reportLoggerFailure() noexcept {
  try {
    throw;
  } catch (const Poco::Exception& error) {
    std::fprintf(stderr, "Logger Exception: %s(%s), code %d\n", error.what(), error.message().c_str(), error.code());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Logger Exception: %s\n", error.what());
  } catch (...) {
    std::fputs("Unknown error occurred in the logger.\n", stderr);
  }
}

void write(Poco::Logger& logger, int priority, const std::string& text) {
  if (logger.getLevel() >= priority && logger.getChannel() != nullptr) {
    logger.log(Poco::Message(logger.name(), text, static_cast<Poco::Message::Priority>(priority)));
  }
}

struct StartArguments {
  const std::string& name;
  const std::string& filePath;
  const std::string& version;
  const std::string& buildDate;
  const Logger::ChannelLevels& channels;
  unsigned level;
  unsigned maxFiles;
  unsigned maxFileSizeMb;
  ConsoleChannelStream console;
  bool splitChannelFiles;
};

// Where the main logger and the channel loggers write.
struct LogOutputs {
  AutoPtr<Poco::SplitterChannel> main{new Poco::SplitterChannel};
  std::map<std::string, AutoPtr<Poco::SplitterChannel>> channels;  // with split channel files only
};

// The log files, or an error on standard error and none at all.
std::optional<LogOutputs> openLogFiles(const StartArguments& arguments) {
  try {
    makeLogFolder(arguments.filePath);
  } catch (...) {
    std::cerr << describeCurrentFailure("Could not create directory for log at " + arguments.filePath) << "\n";
    return std::nullopt;
  }
  try {
    if (arguments.maxFiles == 0) throw Poco::InvalidArgumentException("The number of log files must be at least 1");
    if (arguments.maxFileSizeMb == 0) throw Poco::InvalidArgumentException("The log file size must be at least 1 MB");
    LogOutputs outputs;
    outputs.main->addChannel(openFileChannel(arguments.filePath, arguments.maxFiles, arguments.maxFileSizeMb));
    if (arguments.splitChannelFiles) {
      for (const auto& [channel, channelLevel] : arguments.channels) {
        AutoPtr<Poco::SplitterChannel> splitter(new Poco::SplitterChannel);
        splitter->addChannel(openFileChannel(insertChannelName(arguments.filePath, channel), arguments.maxFiles,
                                             arguments.maxFileSizeMb));
        outputs.channels[channel] = splitter;
      }
    }
    return outputs;
  } catch (...) {
    std::cerr << describeCurrentFailure("Could not open the log file at " + arguments.filePath) << "\n";
    return std::nullopt;
  }
}

void writeStartLine(Poco::Channel& output, const std::string& loggerName, const std::string& text) noexcept {
  try {
    output.log(
        Poco::Message(loggerName, Logger::formatMessagePrefix(loggerName) + text, Poco::Message::PRIO_INFORMATION));
  } catch (...) {
    reportLoggerFailure();
  }
}

void attachLogger(const std::string& loggerName, AutoPtr<Poco::Channel> target, int level) {
  auto& forwarder = state().forwarders[loggerName];
  if (!forwarder) {
    forwarder = new LoggerForwarder;
  }
  forwarder->setTarget(std::move(target), level);
  Poco::Logger& logger = Poco::Logger::get(loggerName);
  if (logger.getChannel() != forwarder.get()) {
    logger.setChannel(forwarder);
  }
  logger.setLevel(level);
}

// Points the loggers of the new configuration at their outputs, then detaches every other one.
void retarget(const std::string& name, int mainLevel, const LogOutputs& outputs,
              std::shared_ptr<const ContextTable> table) {
  auto& s = state();
  Poco::Logger& root = Poco::Logger::root();
  s.rootChannel->setTarget(outputs.main, Poco::Message::PRIO_TRACE);  // the root logger's own level filters
  if (root.getChannel() != s.rootChannel.get()) {
    root.setChannel(s.rootChannel);
  }
  attachLogger(name, outputs.main, mainLevel);
  for (const auto& context : *table) {
    const auto split = outputs.channels.find(context.name);
    attachLogger(context.name, split != outputs.channels.end() ? split->second : outputs.main,
                 static_cast<int>(context.level));
  }
  {
    const std::lock_guard lock(s.mutex);
    s.name = name;
    s.contexts = table;
  }
  for (auto& [loggerName, forwarder] : s.forwarders) {
    if (loggerName != name && std::find(table->begin(), table->end(), loggerName) == table->end()) {
      forwarder->setTarget(nullptr, 0);
    }
  }
}

void startLocked(const StartArguments& arguments) {
  auto& s = state();
  if (s.started) {
    return;
  }
  s.filePath = arguments.filePath;

  // Without its files the logger still writes to the recent lines and the console.
  auto files = openLogFiles(arguments);
  LogOutputs outputs = files ? std::move(*files) : LogOutputs{};
  AutoPtr<Poco::Channel> recent = formatted(AutoPtr<Poco::Channel>(s.recentLines, true));
  outputs.main->addChannel(recent);
  for (auto& [channel, splitter] : outputs.channels) {
    splitter->addChannel(recent);
  }
  if (arguments.console != ConsoleChannelStream::NoConsole) {
    AutoPtr<Poco::Channel> consoleChannel = arguments.console == ConsoleChannelStream::StandardError
                                                ? new Poco::ConsoleChannel(std::cerr)
                                                : new Poco::ConsoleChannel;
    AutoPtr<Poco::Channel> formattedConsole = formatted(consoleChannel);
    outputs.main->addChannel(formattedConsole);
    for (auto& [channel, splitter] : outputs.channels) {
      splitter->addChannel(formattedConsole);
    }
  }

  // The start lines open every output before any line of another thread reaches it.
  const std::string startLine =
      fmt::format("Log started. Application version: {}{} ({}).", arguments.version,
                  EnvironmentSettings::IsProduction() ? "" : " Development", arguments.buildDate);
  const std::string systemLine = fmt::format("Operating system: {} {} ({})", Poco::Environment::osDisplayName(),
                                             Poco::Environment::osVersion(), Poco::Environment::osArchitecture());
  for (const auto& line : {startLine, systemLine}) {
    writeStartLine(*outputs.main, arguments.name, line);
  }
  for (auto& [channel, splitter] : outputs.channels) {
    for (const auto& line : {startLine, systemLine}) {
      writeStartLine(*splitter, channel, line);
    }
  }

  auto table = std::make_shared<ContextTable>();
  for (const auto& [channel, channelLevel] : arguments.channels) {
    table->push_back(Logger::LoggerContext{channel, channelLevel, true});
  }
  retarget(arguments.name, std::clamp(static_cast<std::int32_t>(arguments.level), 1, 8), outputs, std::move(table));
  if (!files) {
    return;  // a later `Start` may still open the files
  }
  s.started = true;

  if (!restrictLogFilePermissions(arguments.filePath)) {
    Logger::Warning("Unable to set permissions for file {}", arguments.filePath);
  }
  for (const auto& [channel, splitter] : outputs.channels) {
    const std::string channelPath = insertChannelName(arguments.filePath, channel);
    if (!restrictLogFilePermissions(channelPath)) {
      Logger::Warning("Unable to set permissions for file {}", channelPath);
    }
  }
}

}  // namespace

void Logger::Start(const std::string& name, const std::string& filePath, const std::string& version,
                   const std::string& buildDate, const ChannelLevels& channels, unsigned level, unsigned maxFiles,
                   unsigned maxFileSizeMb, ConsoleChannelStream console, bool splitChannelFiles) {
  const std::lock_guard lock(state().startMutex);
  startLocked(
      {name, filePath, version, buildDate, channels, level, maxFiles, maxFileSizeMb, console, splitChannelFiles});
}

void Logger::ChangeLogFile(const std::string& name, const std::string& filePath, const std::string& version,
                           const std::string& buildDate, const ChannelLevels& channels, unsigned level,
                           unsigned maxFiles, unsigned maxFileSizeMb, ConsoleChannelStream console,
                           bool splitChannelFiles) {
  auto& s = state();
  const std::lock_guard lock(s.startMutex);
  const std::string oldPath = s.filePath;

  Info("Switching logger from '{}' to log to '{}'.", oldPath, filePath);
  if (splitChannelFiles) {
    for (const auto& [channel, channelLevel] : channels) {
      ChannelInfo(channel, "Switching logger from '{}' to log to '{}'.", insertChannelName(oldPath, channel),
                  insertChannelName(filePath, channel));
    }
  }

  // Loggers that the new configuration leaves out are detached while it starts.
  s.started = false;
  startLocked(
      {name, filePath, version, buildDate, channels, level, maxFiles, maxFileSizeMb, console, splitChannelFiles});

  Info("Continuing logging after switching log files from '{}' to log to '{}'.", oldPath, filePath);
  if (splitChannelFiles) {
    for (const auto& [channel, channelLevel] : channels) {
      ChannelInfo(channel, "Continuing logging after switching log files from '{}' to log to '{}'.",
                  insertChannelName(oldPath, channel), insertChannelName(filePath, channel));
    }
  }
}

bool Logger::IsChannelEnabled(std::string_view channel) {
  const auto table = contextTable();
  return std::find(table->begin(), table->end(), channel) != table->end();
}

bool Logger::GetContext(std::string_view channel, LoggerContext& context) {
  const auto table = contextTable();
  const auto found = std::find(table->begin(), table->end(), channel);
  if (found == table->end()) {
    return false;
  }
  context = *found;
  return true;
}

bool Logger::IsDebugEnabled() { return Poco::Logger::get(mainLoggerName()).getLevel() >= Poco::Message::PRIO_DEBUG; }

bool Logger::IsTraceEnabled() { return Poco::Logger::get(mainLoggerName()).getLevel() >= Poco::Message::PRIO_TRACE; }

std::string Logger::GetRecentLogs() {
  auto& recent = state().recentLines;
  if (!recent) {
    throw Poco::NullPointerException("The buffer of recent log lines does not exist");
  }
  return recent->getContents();
}

std::string Logger::formatMessagePrefix(std::string_view name) {
  std::ostringstream threadId;
  threadId << std::this_thread::get_id();
  return fmt::format("[TID {}][{}]: ", threadId.str(), name);
}

std::string Logger::vformat(std::string_view name, fmt::string_view format, fmt::format_args args) {
  return formatMessagePrefix(name) + fmt::vformat(format, args);
}

std::string Logger::exceptionSuffix(const Poco::Exception& exception) {
  return fmt::format(" Exception: {} ({}), code={}", exception.what(), exception.message(), exception.code());
}

void Logger::logMain(int priority, fmt::string_view format, fmt::format_args args) noexcept {
  try {
    const std::string name = mainLoggerName();
    Poco::Logger& logger = Poco::Logger::get(name);
    write(logger, priority, vformat(name, format, args));
  } catch (...) {
    reportLoggerFailure();
  }
}

void Logger::logChannel(std::string_view channel, int priority, fmt::string_view format,
                        fmt::format_args args) noexcept {
  try {
    if (!IsChannelEnabled(channel)) {
      return;
    }
    Poco::Logger& logger = Poco::Logger::get(std::string(channel));
    write(logger, priority, vformat(channel, format, args));
  } catch (...) {
    reportLoggerFailure();
  }
}

void Logger::logException(const Poco::Exception& exception, int priority, fmt::string_view format,
                          fmt::format_args args) noexcept {
  try {
    const std::string name = mainLoggerName();
    Poco::Logger& logger = Poco::Logger::get(name);
    write(logger, priority, vformat(name, format, args) + exceptionSuffix(exception));
  } catch (...) {
    reportLoggerFailure();
  }
}

}  // namespace tavrel::service_library
