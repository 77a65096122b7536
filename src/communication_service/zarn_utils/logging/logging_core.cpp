#include "communication_service/zarn_utils/logging/logging_core.h"

#include <cstdio>
#include <exception>
#include <random>

#include "communication_service/zarn_utils/encoding/utf8.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/platform/system_info.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn {

namespace {

std::string DrawInstanceId(Random& random) {
  std::uniform_int_distribution<std::uint32_t> draw(0, 0xFFFFFFFEu);
  return String::Format("%08x", draw(random.GetEngine()));
}

// Written to the process's standard error, since the log itself is what failed.
void ReportOutputFailure(const ILoggerOutput& output, const char* what) {
  std::fprintf(stderr, "Log output %s failed: %s\n", output.GetSignature().c_str(), what);
}

}  // namespace

LoggingCore::LoggingCore(const threading::IThreadFactory& threadFactory, const std::string& appName,
                         const std::string& appVersion, const std::shared_ptr<Random>& random,
                         const std::string& hostname, const std::string& instanceId, std::size_t maxQueuedEntries)
    : definition_{appName, appVersion, hostname.empty() ? SystemInfo::GetHostname() : hostname,
                  instanceId.empty() ? DrawInstanceId(*random) : instanceId},
      queue_(maxQueuedEntries),
      timeProvider_(&TimeProvider::GetInstance()) {
  trafficThread_ = threadFactory.SpawnThread([this] { RunTraffic(); }, "zarn-logging");
}

LoggingCore::~LoggingCore() {
  {
    std::lock_guard lock(queueMutex_);
    stopRequested_ = true;
  }
  queueChanged_.notify_all();
  trafficThread_->Join();
  trafficThread_.reset();
}

void LoggingCore::SetTimeProvider(const ITimeProvider* timeProvider) { timeProvider_ = timeProvider; }

LogLevel LoggingCore::LevelFor(const std::string& contextName) const {
  for (const auto& criteria : negativeCriteria_) {
    if (criteria.GetMessageMatcher().MatchAnything() && criteria.GetClassNameMatcher().Match(contextName)) {
      return kSilentLogLevel;
    }
  }
  for (const auto& criteria : positiveCriteria_) {
    if (criteria.GetClassNameMatcher().Match(contextName)) return LogLevel::TRACE;
  }
  return lowestOutputLevel_;
}

void LoggingCore::ConfigureOutputs(const LoggerOutputSet& outputs) {
  LogLevel lowest = LogLevel::FATAL;
  std::vector<LoggingFilterCriteria> positive;
  std::vector<LoggingFilterCriteria> negative;
  for (const auto& output : outputs) {
    lowest = std::min(lowest, output->GetLevel());
    if (const auto filter = output->GetLoggingFilter()) {
      const auto& positiveList = filter->GetPositiveFilteringCriteriaList();
      const auto& negativeList = filter->GetNegativeFilteringCriteriaList();
      positive.insert(positive.end(), positiveList.begin(), positiveList.end());
      negative.insert(negative.end(), negativeList.begin(), negativeList.end());
    }
  }
  LoggerOutputSet released;
  {
    std::lock_guard lock(outputsMutex_);
    released.swap(outputs_);
    outputs_ = outputs;
    lowestOutputLevel_ = lowest;
    positiveCriteria_ = std::move(positive);
    negativeCriteria_ = std::move(negative);
    for (auto* logger : contextLoggers_) logger->SetLowestLogLevel(LevelFor(logger->GetContextName()));
  }
}

void LoggingCore::ReleaseAllOutputs() { ConfigureOutputs({}); }

void LoggingCore::RegisterContextLogger(IContextLogger* logger) {
  std::lock_guard lock(outputsMutex_);
  contextLoggers_.insert(logger);
  logger->SetLowestLogLevel(LevelFor(logger->GetContextName()));
}

void LoggingCore::UnregisterContextLogger(IContextLogger* logger) {
  std::lock_guard lock(outputsMutex_);
  contextLoggers_.erase(logger);
}

LogLevel LoggingCore::CalculateLogLevelForClassName(const std::string& contextName) const {
  return LevelFor(contextName);
}

void LoggingCore::Log(const IContextLogger* logger, LogLevel level, const std::string& rootName,
                      const std::string& message) {
  Log(std::make_shared<const LogEntry>(level, timeProvider_.load()->GetTime(), rootName, logger->GetContextName(),
                                       Utf8::ReplaceInvalid(message), false));
}

void LoggingCore::LogRaw(const IContextLogger* logger, const std::string& data) {
  Log(std::make_shared<const LogEntry>(LogLevel::DEBUG, timeProvider_.load()->GetTime(), std::string(),
                                       logger->GetContextName(), Utf8::ReplaceInvalid(data), true));
}

void LoggingCore::Log(std::shared_ptr<const LogEntry> entry) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.Push(std::move(entry));
  }
  queueChanged_.notify_one();
}

void LoggingCore::RunTraffic() {
  EntryQueue batch;
  while (!stopRequested_) {
    std::uint64_t dropped = 0;
    {
      std::unique_lock lock(queueMutex_);
      queueChanged_.wait(lock, [this] { return stopRequested_ || !queue_.empty(); });
      dropped = queue_.TakeAll(batch);
    }
    Deliver(batch, dropped);
  }
  std::uint64_t dropped = 0;
  {
    std::lock_guard lock(queueMutex_);
    dropped = queue_.TakeAll(batch);
  }
  Deliver(batch, dropped);
}

void LoggingCore::Deliver(const EntryQueue& batch, std::uint64_t dropped) {
  LoggerOutputSet outputs;
  {
    std::lock_guard lock(outputsMutex_);
    outputs = outputs_;
  }
  const auto deliver = [&](const std::shared_ptr<const LogEntry>& entry) {
    for (const auto& output : outputs) {
      if (entry->level < output->GetLevel()) continue;
      try {
        output->Log(entry, definition_);
      } catch (const IError& error) {
        ReportOutputFailure(*output, error.ToString().c_str());
      } catch (const std::exception& error) {
        ReportOutputFailure(*output, error.what());
      }
    }
  };
  if (dropped > 0) {
    deliver(std::make_shared<const LogEntry>(
        LogLevel::WARNING, timeProvider_.load()->GetTime(), std::string(), "LoggingCore",
        String::Format("Dropped %llu log entries: the log queue was full", static_cast<unsigned long long>(dropped)),
        false));
  }
  for (const auto& entry : batch) deliver(entry);
}

LoggerRoot::LoggerRoot(const std::shared_ptr<LoggingCore>& core, const std::string& rootName)
    : core_(core), rootName_(std::make_shared<ZarnStringProvider>(rootName)) {}

LoggerRoot::LoggerRoot(const std::shared_ptr<LoggingCore>& core, std::shared_ptr<IStringProvider> rootName)
    : core_(core), rootName_(std::move(rootName)) {}

void LoggerRoot::Log(const IContextLogger* logger, LogLevel level, const std::string& message) {
  if (const auto core = core_.lock()) core->Log(logger, level, rootName_->Get(), message);
}

void LoggerRoot::LogRaw(const IContextLogger* logger, const std::string& data) {
  if (const auto core = core_.lock()) core->LogRaw(logger, data);
}

void LoggerRoot::RegisterContextLogger(IContextLogger* logger) {
  if (const auto core = core_.lock()) core->RegisterContextLogger(logger);
}

void LoggerRoot::UnregisterContextLogger(IContextLogger* logger) {
  if (const auto core = core_.lock()) core->UnregisterContextLogger(logger);
}

std::shared_ptr<IScopedLoggerRoot> LoggerRoot::CreateScopedCopy(const std::string& scopeName) const {
  return std::make_shared<ScopedLoggerRoot>(scopeName, *this);
}

ScopedLoggerRoot::ScopedLoggerRoot(std::string scopeName, const LoggerRoot& root)
    : LoggerRoot(root), scopeName_(std::move(scopeName)) {}

void ScopedLoggerRoot::Log(const IContextLogger* logger, LogLevel level, const std::string& message) {
  LoggerRoot::Log(logger, level, String::Format("[%s] %s", scopeName_.c_str(), message.c_str()));
}

std::shared_ptr<IScopedLoggerRoot> ScopedLoggerRoot::CreateScopedCopy(const std::string& scopeName) const {
  return std::make_shared<ScopedLoggerRoot>(scopeName, *this);
}

}  // namespace zarn
