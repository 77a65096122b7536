#pragma once
// The process-wide hub of the service's logging. Context loggers reach it through a logger
// root; it stamps each message, queues it and returns at once, and its traffic thread hands
// the entries to every output whose level admits them. It also tells each context logger the
// lowest level worth producing, from the outputs' levels and their filters' criteria.
//
//   auto core = std::make_shared<zarn::LoggingCore>(threadFactory, "TavrelCommunication", "2.0", random);
//   core->ConfigureOutputs(outputs);                   // initialised outputs
//   auto root = std::make_shared<zarn::LoggerRoot>(core, rootNameProvider);
//   zarn::ContextLogger logger("SessionServer", root);
//   logger.Info("listening on %u", port);
//
// The queue holds at most `maxQueuedEntries`; when a flood outruns the outputs the oldest
// entries make room, and the next delivery starts with a warning that says how many were
// dropped. A logger root never keeps the core alive and does nothing once it is gone.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/logging/bounded_log_queue.h"
#include "communication_service/zarn_utils/logging/log_entry.h"
#include "communication_service/zarn_utils/logging/logger_output.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "communication_service/zarn_utils/logging/logging_filter.h"

namespace zarn {

class IContextLogger;
class IStringProvider;
class ITimeProvider;
class Random;

namespace threading {
class IThread;
class IThreadFactory;
}  // namespace threading

// Enough for any burst the outputs can catch up with, small enough to bound memory.
inline constexpr std::size_t kDefaultMaxQueuedLogEntries = 10000;

class LoggingCore {
public:
  // An empty `hostname` takes the system's; an empty `instanceId` draws eight hexadecimal
  // digits from `random`. Starts the traffic thread.
  LoggingCore(const threading::IThreadFactory& threadFactory, const std::string& appName, const std::string& appVersion,
              const std::shared_ptr<Random>& random, const std::string& hostname = {},
              const std::string& instanceId = {}, std::size_t maxQueuedEntries = kDefaultMaxQueuedLogEntries);
  // Delivers what was queued before, then stops the traffic thread.
  ~LoggingCore();
  LoggingCore(const LoggingCore&) = delete;
  LoggingCore& operator=(const LoggingCore&) = delete;

  const LoggingCoreDefinition& GetDefinition() const { return definition_; }
  // The caller keeps ownership.
  void SetTimeProvider(const ITimeProvider* timeProvider);

  // Replaces the outputs and recomputes every context logger's lowest level.
  void ConfigureOutputs(const LoggerOutputSet& outputs);
  void ReleaseAllOutputs();
  // Read without the lock: only while no reconfiguration runs.
  const LoggerOutputSet& GetOutputs() const { return outputs_; }

  void RegisterContextLogger(IContextLogger* logger);
  void UnregisterContextLogger(IContextLogger* logger);
  // Read without the lock.
  LogLevel CalculateLogLevelForClassName(const std::string& contextName) const;

  void Log(const IContextLogger* logger, LogLevel level, const std::string& rootName, const std::string& message);
  void LogRaw(const IContextLogger* logger, const std::string& data);
  void Log(std::shared_ptr<const LogEntry> entry);

private:
  using EntryQueue = std::deque<std::shared_ptr<const LogEntry>>;

  void RunTraffic();
  void Deliver(const EntryQueue& batch, std::uint64_t dropped);
  LogLevel LevelFor(const std::string& contextName) const;

  LoggingCoreDefinition definition_;

  mutable std::mutex outputsMutex_;
  LoggerOutputSet outputs_;
  LogLevel lowestOutputLevel_ = LogLevel::FATAL;
  std::vector<LoggingFilterCriteria> positiveCriteria_;
  std::vector<LoggingFilterCriteria> negativeCriteria_;
  std::set<IContextLogger*> contextLoggers_;

  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  internals::BoundedLogQueue<std::shared_ptr<const LogEntry>> queue_;
  std::atomic<bool> stopRequested_{false};

  std::atomic<const ITimeProvider*> timeProvider_;
  std::unique_ptr<threading::IThread> trafficThread_;
};

// The root through which context loggers reach the core; every message carries the current
// text of its name provider.
class LoggerRoot : public virtual ILoggerRoot {
public:
  LoggerRoot(const std::shared_ptr<LoggingCore>& core, const std::string& rootName);
  LoggerRoot(const std::shared_ptr<LoggingCore>& core, std::shared_ptr<IStringProvider> rootName);

  void Log(const IContextLogger* logger, LogLevel level, const std::string& message) override;
  void LogRaw(const IContextLogger* logger, const std::string& data) override;
  void RegisterContextLogger(IContextLogger* logger) override;
  void UnregisterContextLogger(IContextLogger* logger) override;
  std::shared_ptr<IScopedLoggerRoot> CreateScopedCopy(const std::string& scopeName) const override;

private:
  std::weak_ptr<LoggingCore> core_;
  std::shared_ptr<IStringProvider> rootName_;
};

// A root whose messages start with "[scope] ". Scopes do not nest: a copy made from a scoped
// root carries only its own scope. The scope is set before the root is shared.
class ScopedLoggerRoot : public LoggerRoot, public IScopedLoggerRoot {
public:
  ScopedLoggerRoot(std::string scopeName, const LoggerRoot& root);

  void Log(const IContextLogger* logger, LogLevel level, const std::string& message) override;
  std::shared_ptr<IScopedLoggerRoot> CreateScopedCopy(const std::string& scopeName) const override;
  void SetScopeName(const std::string& scopeName) override { scopeName_ = scopeName; }

private:
  std::string scopeName_;
};

}  // namespace zarn
