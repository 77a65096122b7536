#pragma once
// Moves the writing of another output to a worker thread of its own, so a slow file or
// network output never holds up the logging core.
//
//   auto cached = std::make_shared<zarn::CachingLoggerOutput>(threadFactory, fileOutput, true,
//                                                            zarn::kDefaultMaxQueuedLogEntries, 0);
//   cached->Initialize();   // initialises the inner output, then starts the worker
//
// At most `maxQueuedEntries` wait (0: no limit); when the inner output falls that far behind
// the oldest waiting entries make room and the inner output is told how many were dropped.
// At destruction what is still queued is written when `flushOnStop`, dropped otherwise.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "communication_service/zarn_utils/logging/bounded_log_queue.h"
#include "communication_service/zarn_utils/logging/logger_output.h"

namespace zarn {

namespace threading {
class IThread;
class IThreadFactory;
}  // namespace threading

class CachingLoggerOutput : public ILoggerOutput {
public:
  // The definition travels with each entry, copied once per logging core.
  using QueuedEntry = std::pair<std::shared_ptr<const LogEntry>, std::shared_ptr<const LoggingCoreDefinition>>;

  // `wakeThreshold`: the worker is woken once this many entries wait (0: at every entry).
  CachingLoggerOutput(const threading::IThreadFactory& threadFactory, std::shared_ptr<ILoggerOutput> inner,
                      bool flushOnStop, std::uint64_t maxQueuedEntries, std::uint64_t wakeThreshold);
  ~CachingLoggerOutput() override;
  CachingLoggerOutput(const CachingLoggerOutput&) = delete;
  CachingLoggerOutput& operator=(const CachingLoggerOutput&) = delete;

  LogLevel GetLevel() const override { return inner_->GetLevel(); }
  std::shared_ptr<LoggingFilter> GetLoggingFilter() const override { return inner_->GetLoggingFilter(); }
  std::shared_ptr<ILoggerOutput> GetInnerOutput() const override { return inner_; }
  void Reopen() override;
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override;
  const std::string& GetSignature() const override { return signature_; }
  bool Initialize() override;

  // Passes the entries to the inner output, stopping early as the worker does at shutdown.
  void PrintCachedEntries(const std::deque<QueuedEntry>& entries);

private:
  void RunWorker();
  void PrintDroppedNotice(std::uint64_t dropped, const std::deque<QueuedEntry>& batch);

  std::string signature_;
  const threading::IThreadFactory& threadFactory_;
  const std::shared_ptr<ILoggerOutput> inner_;
  const bool flushOnStop_;
  const std::uint64_t maxQueuedEntries_;
  const std::uint64_t wakeThreshold_;

  std::mutex mutex_;
  std::condition_variable wake_;
  internals::BoundedLogQueue<QueuedEntry> queue_;
  std::atomic<bool> stopRequested_{false};
  const LoggingCoreDefinition* lastDefinitionSource_ = nullptr;
  std::shared_ptr<const LoggingCoreDefinition> lastDefinition_;

  std::unique_ptr<threading::IThread> worker_;
  bool initialized_ = false;
};

}  // namespace zarn
