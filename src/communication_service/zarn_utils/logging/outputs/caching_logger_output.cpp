#include "communication_service/zarn_utils/logging/outputs/caching_logger_output.h"

#include <algorithm>

#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/threading/thread.h"

namespace zarn {

CachingLoggerOutput::CachingLoggerOutput(const threading::IThreadFactory& threadFactory,
                                         std::shared_ptr<ILoggerOutput> inner, bool flushOnStop,
                                         std::uint64_t maxQueuedEntries, std::uint64_t wakeThreshold)
    : threadFactory_(threadFactory),
      inner_(std::move(inner)),
      flushOnStop_(flushOnStop),
      maxQueuedEntries_(maxQueuedEntries),
      wakeThreshold_(wakeThreshold),
      queue_(static_cast<std::size_t>(maxQueuedEntries)) {
  signature_ = String::Format("CachingLoggerOutput:(%d,%llu,%llu,(%s))", flushOnStop ? 1 : 0,
                              static_cast<unsigned long long>(maxQueuedEntries),
                              static_cast<unsigned long long>(wakeThreshold), inner_->GetSignature().c_str());
}

CachingLoggerOutput::~CachingLoggerOutput() {
  if (!initialized_) return;
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  worker_->Join();
}

bool CachingLoggerOutput::Initialize() {
  if (initialized_) return true;
  if (!inner_->Initialize()) return false;
  worker_ = threadFactory_.SpawnThread([this] { RunWorker(); }, "zarn-log-cache");
  initialized_ = true;
  return true;
}

void CachingLoggerOutput::Reopen() {
  std::lock_guard lock(mutex_);
  inner_->Reopen();
}

void CachingLoggerOutput::Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (lastDefinitionSource_ != &definition) {
      lastDefinitionSource_ = &definition;
      lastDefinition_ = std::make_shared<const LoggingCoreDefinition>(definition);
    }
    queue_.Push({entry, lastDefinition_});
    wake = queue_.size() >= wakeThreshold_;
  }
  if (wake) wake_.notify_one();
}

void CachingLoggerOutput::PrintCachedEntries(const std::deque<QueuedEntry>& entries) {
  for (const auto& [entry, definition] : entries) {
    if (stopRequested_ && !flushOnStop_) return;
    inner_->Log(entry, *definition);
  }
}

void CachingLoggerOutput::PrintDroppedNotice(std::uint64_t dropped, const std::deque<QueuedEntry>& batch) {
  if (dropped == 0 || batch.empty()) return;
  const auto& [first, definition] = batch.front();
  inner_->Log(std::make_shared<const LogEntry>(LogLevel::WARNING, first->time, first->rootName, "CachingLoggerOutput",
                                               String::Format("Dropped %llu log entries: the log queue was full",
                                                              static_cast<unsigned long long>(dropped)),
                                               false),
              *definition);
}

void CachingLoggerOutput::RunWorker() {
  std::deque<QueuedEntry> batch;
  for (;;) {
    std::uint64_t dropped = 0;
    {
      std::unique_lock lock(mutex_);
      // Entries wait until there are as many as the threshold asks for.
      wake_.wait(lock,
                 [this] { return stopRequested_ || queue_.size() >= std::max<std::uint64_t>(wakeThreshold_, 1); });
      if (stopRequested_) break;
      dropped = queue_.TakeAll(batch);
    }
    PrintDroppedNotice(dropped, batch);
    PrintCachedEntries(batch);
  }
  if (!flushOnStop_) return;
  std::uint64_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    dropped = queue_.TakeAll(batch);
  }
  PrintDroppedNotice(dropped, batch);
  for (const auto& [entry, definition] : batch) inner_->Log(entry, *definition);
}

}  // namespace zarn
