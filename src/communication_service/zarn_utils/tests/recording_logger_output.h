#pragma once
// A log output for tests: keeps every entry it is given, can hold the writing thread back,
// and lets a test wait until a number of entries has arrived. Also a clock the test sets.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/logging/logger_output.h"
#include "communication_service/zarn_utils/logging/logging_filter.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn::testing {

// The program a test's log entries come from.
inline const LoggingCoreDefinition kDefinition{"app", "1.0", "host", "0a1b2c3d"};

class RecordingLoggerOutput : public AbstractLoggerOutput {
public:
  explicit RecordingLoggerOutput(LogLevel level = LogLevel::TRACE, std::shared_ptr<LoggingFilter> filter = nullptr,
                                 std::string signature = "RecordingLoggerOutput")
      : AbstractLoggerOutput(level), filter_(std::move(filter)) {
    signature_ = std::move(signature);
  }

  std::shared_ptr<LoggingFilter> GetLoggingFilter() const override { return filter_; }
  bool Initialize() override {
    ++initializations;
    return initialized_ = initializeResult;
  }
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override {
    std::unique_lock lock(mutex_);
    ++waiting_;
    arrived_.notify_all();
    heldBack_.wait(lock, [this] { return !holding_; });
    --waiting_;
    entries_.push_back(entry);
    lastDefinition_ = definition;
    arrived_.notify_all();
  }

  // Makes `Log` wait until `Release`.
  void Hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    heldBack_.notify_all();
  }

  // Returns once a writing thread is held inside `Log`.
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(5), [this] { return waiting_ > 0; });
  }

  // The entries once at least `count` have arrived (or after five seconds, for a failing test).
  std::vector<std::shared_ptr<const LogEntry>> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return entries_.size() >= count; });
    return entries_;
  }
  std::vector<std::shared_ptr<const LogEntry>> Entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    for (const auto& entry : Entries()) messages.push_back(entry->message);
    return messages;
  }
  LoggingCoreDefinition LastDefinition() {
    std::lock_guard lock(mutex_);
    return lastDefinition_;
  }

  bool initializeResult = true;
  int initializations = 0;

private:
  std::shared_ptr<LoggingFilter> filter_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable heldBack_;
  bool holding_ = false;
  int waiting_ = 0;
  std::vector<std::shared_ptr<const LogEntry>> entries_;
  LoggingCoreDefinition lastDefinition_;
};

class ManualTimeProvider : public ITimeProvider {
public:
  explicit ManualTimeProvider(std::uint64_t microseconds = 0) : now_(microseconds) {}
  Time GetTime() const override { return Time(now_.load()); }
  void Set(std::uint64_t microseconds) { now_ = microseconds; }

private:
  std::atomic<std::uint64_t> now_;
};

}  // namespace zarn::testing
