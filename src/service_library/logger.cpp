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
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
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

// A channel whose target can be swapped while other threads log through it; a POCO logger keeps
// one of these for the whole process, so re-targeting never touches the logger itself.
class ReplaceableChannel : public Poco::Channel {
public:
  void setTarget(AutoPtr<Poco::Channel> target) {
    const std::lock_guard lock(mutex_);
    target_ = std::move(target);
  }

  void log(const Poco::Message& message) override {
    AutoPtr<Poco::Channel> target;
    {
      const std::lock_guard lock(mutex_);
      target = target_;
    }
    if (target) {
      target->log(message);
    }
  }

protected:
  ~ReplaceableChannel() override = default;

private:
  std::mutex mutex_;
  AutoPtr<Poco::Channel> target_;
};

using ContextTable = std::vector<Logger::LoggerContext>;

struct LoggerState {
  AutoPtr<RecentMemoryBufferChannel> recentLines{new RecentMemoryBufferChannel};
  std::string name = "Default";
  std::string filePath;
  bool started = false;

  std::mutex mutex;  // guards name and contexts while the logger is re-targeted
  std::shared_ptr<const ContextTable> contexts = std::make_shared<ContextTable>();

  std::recursive_mutex startMutex;
  AutoPtr<ReplaceableChannel> rootChannel{new ReplaceableChannel};
  std::map<std::string, AutoPtr<ReplaceableChannel>> channelForwarders;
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

AutoPtr<Poco::Channel> makeFileChannel(const std::string& path, unsigned maxFiles, unsigned maxFileSizeMb) {
  AutoPtr<RestrictedFileChannel> channel(new RestrictedFileChannel(path));
  channel->setProperty("flush", "false");
  channel->setProperty("rotation", std::to_string(maxFileSizeMb) + " M");
  channel->setProperty("purgeCount", std::to_string(maxFiles));
  return channel;
}

AutoPtr<Poco::Channel> formatted(AutoPtr<Poco::Channel> channel) {
  return new Poco::FormattingChannel(defaultLogPatternFormatter(), channel);
}

std::string insertChannelName(const std::string& filePath, const std::string& channel) {
  Poco::Path path(filePath);
  path.setBaseName(fmt::format("{}-{}", path.getBaseName(), channel));
  return path.toString();
}

void ensureLogFolder(const std::string& filePath) {
  try {
    Poco::File folder(Poco::Path(filePath).parent());
    if (!folder.exists()) {
      folder.createDirectories();
    } else if (!folder.isDirectory()) {
      folder.remove(false);
      folder.createDirectories();
    }
  } catch (const Poco::Exception& error) {
    std::cerr << "Could not create directory for log at " << filePath << ". " << error.what() << " " << error.message()
              << "\n";
  } catch (const std::exception& error) {
    std::cerr << "Could not create directory for log at " << filePath << ". " << error.what() << "\n";
  } catch (...) {
    std::cerr << "Could not create directory for log at " << filePath << ".\n";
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

void startLocked(const std::string& name, const std::string& filePath, const std::string& version,
                 const std::string& buildDate, const Logger::ChannelLevels& channels, unsigned level, unsigned maxFiles,
                 unsigned maxFileSizeMb, ConsoleChannelStream console, bool splitChannelFiles) {
  auto& s = state();
  if (s.started) {
    return;
  }
  s.started = true;
  {
    const std::lock_guard lock(s.mutex);
    s.name = name;
  }
  s.filePath = filePath;

  ensureLogFolder(filePath);
  createLogFile(filePath);

  AutoPtr<Poco::Channel> mainFile = formatted(makeFileChannel(filePath, maxFiles, maxFileSizeMb));
  AutoPtr<Poco::Channel> recent = formatted(AutoPtr<Poco::Channel>(s.recentLines, true));

  std::map<std::string, AutoPtr<Poco::SplitterChannel>> channelSplitters;
  if (splitChannelFiles) {
    for (const auto& [channel, channelLevel] : channels) {
      const std::string channelPath = insertChannelName(filePath, channel);
      createLogFile(channelPath);
      AutoPtr<Poco::SplitterChannel> splitter(new Poco::SplitterChannel);
      splitter->addChannel(formatted(makeFileChannel(channelPath, maxFiles, maxFileSizeMb)));
      splitter->addChannel(recent);
      channelSplitters[channel] = splitter;
    }
  }

  AutoPtr<Poco::SplitterChannel> mainSplitter(new Poco::SplitterChannel);
  mainSplitter->addChannel(mainFile);
  mainSplitter->addChannel(recent);

  if (console != ConsoleChannelStream::NoConsole) {
    AutoPtr<Poco::Channel> consoleChannel =
        console == ConsoleChannelStream::StandardError ? new Poco::ConsoleChannel(std::cerr) : new Poco::ConsoleChannel;
    AutoPtr<Poco::Channel> formattedConsole = formatted(consoleChannel);
    mainSplitter->addChannel(formattedConsole);
    for (auto& [channel, splitter] : channelSplitters) {
      splitter->addChannel(formattedConsole);
    }
  }

  // Loggers start the announcement lines at the default level, as freshly created loggers would.
  Poco::Logger& root = Poco::Logger::root();
  const int defaultLevel = root.getLevel();
  s.rootChannel->setTarget(mainSplitter);
  if (root.getChannel() != s.rootChannel.get()) {
    root.setChannel(s.rootChannel);
  }
  Poco::Logger& mainLogger = Poco::Logger::get(name);
  if (mainLogger.getChannel() != s.rootChannel.get()) {
    mainLogger.setChannel(s.rootChannel);
  }
  mainLogger.setLevel(defaultLevel);
  for (const auto& [channel, channelLevel] : channels) {
    Poco::Logger& channelLogger = Poco::Logger::get(channel);
    AutoPtr<Poco::Channel> target(s.rootChannel.get(), true);
    if (splitChannelFiles) {
      auto& forwarder = s.channelForwarders[channel];
      if (!forwarder) {
        forwarder = new ReplaceableChannel;
      }
      forwarder->setTarget(channelSplitters[channel]);
      target.assign(forwarder.get(), true);
    }
    if (channelLogger.getChannel() != target.get()) {
      channelLogger.setChannel(target);
    }
    channelLogger.setLevel(defaultLevel);
  }

  const std::string_view development = EnvironmentSettings::IsProduction() ? "" : " Development";
  const std::string osName = Poco::Environment::osDisplayName();
  const std::string osVersion = Poco::Environment::osVersion();
  const std::string architecture = Poco::Environment::osArchitecture();
  Logger::Info("Log started. Application version: {}{} ({}).", version, development, buildDate);
  Logger::Info("Operating system: {} {} ({})", osName, osVersion, architecture);

  if (!restrictLogFilePermissions(filePath)) {
    Logger::Warning("Unable to set permissions for file {}", filePath);
  }
  if (splitChannelFiles) {
    for (const auto& [channel, channelLevel] : channels) {
      const std::string channelPath = insertChannelName(filePath, channel);
      if (!restrictLogFilePermissions(channelPath)) {
        Logger::Warning("Unable to set permissions for file {}", channelPath);
      }
    }
  }

  auto table = std::make_shared<ContextTable>();
  for (const auto& [channel, channelLevel] : channels) {
    table->push_back(Logger::LoggerContext{channel, channelLevel, true});
  }
  {
    const std::lock_guard lock(s.mutex);
    s.contexts = std::move(table);
  }

  for (const auto& [channel, splitter] : channelSplitters) {
    Logger::ChannelInfo(channel, "Log started. Application version: {}{} ({}).", version, development, buildDate);
    Logger::ChannelInfo(channel, "Operating system: {} {} ({})", osName, osVersion, architecture);
  }

  mainLogger.setLevel(std::clamp(static_cast<std::int32_t>(level), 1, 8));
  for (const auto& context : *contextTable()) {
    Poco::Logger::get(context.name).setLevel(static_cast<int>(context.level));
  }
}

}  // namespace

void Logger::Start(const std::string& name, const std::string& filePath, const std::string& version,
                   const std::string& buildDate, const ChannelLevels& channels, unsigned level, unsigned maxFiles,
                   unsigned maxFileSizeMb, ConsoleChannelStream console, bool splitChannelFiles) {
  const std::lock_guard lock(state().startMutex);
  startLocked(name, filePath, version, buildDate, channels, level, maxFiles, maxFileSizeMb, console, splitChannelFiles);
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

  // Channel files of the old configuration are closed; the new one re-targets what it uses.
  for (auto& [channel, forwarder] : s.channelForwarders) {
    forwarder->setTarget(nullptr);
  }
  s.started = false;
  startLocked(name, filePath, version, buildDate, channels, level, maxFiles, maxFileSizeMb, console, splitChannelFiles);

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
