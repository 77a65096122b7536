#include "communication_service/service/logger_output.h"

#include "communication_service/zarn_utils/logging/log_entry.h"
#include "service_library/logger.h"

namespace tavrel::communication_service {

namespace {

using service_library::Logger;

constexpr const char* kProcessLoggerName = "comm_service";
constexpr const char* kServiceVersion = "2.0.16.137";
constexpr const char* kServiceBuildDate = "2025-08-18 10:43";
constexpr unsigned kKeptLogFiles = 10;
constexpr unsigned kLogFileSizeMb = 5;

std::shared_ptr<LoggerOutput> processLogOutput;

}  // namespace

void LoggerOutput::Initialize(const std::string& logFile, unsigned rootLevel) {
  Logger::Start(kProcessLoggerName, logFile, kServiceVersion, kServiceBuildDate, {}, rootLevel, kKeptLogFiles,
                kLogFileSizeMb, service_library::ConsoleChannelStream::NoConsole, true);
  processLogOutput = std::make_shared<LoggerOutput>();
}

void LoggerOutput::ChangeLogFile(const std::string& logFile, unsigned rootLevel) {
  std::lock_guard lock(processLogOutput->mutex_);
  Logger::ChangeLogFile(kProcessLoggerName, logFile, kServiceVersion, kServiceBuildDate, {}, rootLevel, kKeptLogFiles,
                        kLogFileSizeMb, service_library::ConsoleChannelStream::NoConsole, true);
}

std::shared_ptr<LoggerOutput> LoggerOutput::GetInstance() { return processLogOutput; }

LoggerOutput::LoggerOutput() : AbstractLoggerOutput(zarn::LogLevel::DEBUG) { signature_ = "process_log"; }

void LoggerOutput::Log(const std::shared_ptr<const zarn::LogEntry>& entry, const zarn::LoggingCoreDefinition&) {
  if (entry->raw) return;
  std::lock_guard lock(mutex_);
  switch (entry->level) {
    case zarn::LogLevel::TRACE:
    case zarn::LogLevel::DEBUG:
      Logger::Debug("[{}] {}", entry->contextName, entry->message);
      break;
    case zarn::LogLevel::INFO:
      Logger::Info("[{}] {}", entry->contextName, entry->message);
      break;
    case zarn::LogLevel::WARNING:
      Logger::Warning("[{}] {}", entry->contextName, entry->message);
      break;
    case zarn::LogLevel::ERROR:
      Logger::Error("[{}] {}", entry->contextName, entry->message);
      break;
    case zarn::LogLevel::FATAL:
      Logger::Fatal("[{}] {}", entry->contextName, entry->message);
      break;
    default:
      break;
  }
}

}  // namespace tavrel::communication_service
