#pragma once
// Runs named asynchronous operations for one owning component, at most a fixed number at once.
//
// An operation is a producer, which computes a result on a thread of its own and watches an abort
// signal, a consumer of the result and an error consumer. Results are delivered on the owner's
// thread only, when it calls `runConsumers` from its periodic step; that call also drops finished
// operations and starts waiting ones while the limit allows. Operations are known by a random
// UUID. `shutdown` aborts everything and refuses new operations. The log lines go to the channel
// "OperationExecutor".
//
//   OperationExecutor executor("Presence", 1);
//   executor.runProducer<Presence>(
//       "Fetch presence", [](const AbortSignal& abort) { return fetchPresence(abort); },
//       [this](Presence&& presence) { show(presence); },
//       [](const std::exception& error) { Logger::Warning("No presence: {}", error.what()); });
//   ...                        // each step of the owner's loop:
//   executor.runConsumers();
//
// `OperationScheduler` runs one fixed operation again and again, at most once at a time, each time
// a minimum interval has passed since it was last started.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include <Poco/UUID.h>
#include <fmt/format.h>

#include "fundamentals/abort_signal.h"
#include "fundamentals/optional.h"
#include "fundamentals/simple_clock.h"

namespace tavrel::scheduling {

inline constexpr std::string_view operationExecutorChannel = "OperationExecutor";

class OperationExecutor {
public:
  class BasicOperation {
  public:
    BasicOperation(Poco::UUID id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
    BasicOperation(const BasicOperation&) = delete;
    BasicOperation& operator=(const BasicOperation&) = delete;
    virtual ~BasicOperation() = default;

    virtual void start() = 0;
    // Hands the outcome over once the producer is done, waiting at most `timeout` for it.
    virtual void runConsumer(std::chrono::milliseconds timeout) = 0;

    const Poco::UUID& id() const { return id_; }
    const std::string& name() const { return name_; }
    bool isFinished() const { return finished_; }
    bool isAborted() const { return static_cast<bool>(abortSignal_); }
    void abort(fundamentals::AbortReason reason);

  protected:
    Poco::UUID id_;
    std::string name_;
    fundamentals::AbortSignal abortSignal_;
    std::atomic<bool> finished_{false};
  };

  template <typename T>
  using Producer = std::function<T(const fundamentals::AbortSignal&)>;
  template <typename T>
  using Consumer = std::function<void(T&&)>;
  using ErrorConsumer = std::function<void(const std::exception&)>;

  template <typename T>
  class Operation : public BasicOperation {
  public:
    Operation(Poco::UUID id, std::string name, Producer<T> producer, Consumer<T> consumer, ErrorConsumer errorConsumer)
        : BasicOperation(std::move(id), std::move(name)),
          producer_(std::move(producer)),
          consumer_(std::move(consumer)),
          errorConsumer_(std::move(errorConsumer)) {}
    // The producer runs on `producer_` and the abort signal: both must outlive its thread.
    ~Operation() override {
      if (future_.valid()) future_.wait();
    }

    void start() override {
      future_ = std::async(std::launch::async, [this] { return producer_(abortSignal_); });
    }

    void runConsumer(std::chrono::milliseconds timeout) override {
      if (!future_.valid() || finished_) return;
      if (future_.wait_until(std::chrono::steady_clock::now() + timeout) != std::future_status::ready) return;
      finished_ = true;
      if (abortSignal_) return;
      fundamentals::Optional<T> result;
      try {
        result.emplace(future_.get());
      } catch (const std::exception& error) {
        errorConsumer_(error);
        return;
      }
      try {
        consumer_(std::move(*result));
      } catch (const std::exception& error) {
        errorConsumer_(error);
      }
    }

  private:
    std::future<T> future_;
    Producer<T> producer_;
    Consumer<T> consumer_;
    ErrorConsumer errorConsumer_;
  };

  // The nil UUID: `runProducer` refused the operation.
  static const Poco::UUID NoOperationId;
  // What producers of operations with an untyped-pointer result return when they have nothing.
  static constexpr void* NoProducerReturnValue = nullptr;

  OperationExecutor(std::string name, std::uint8_t maximumRunning);
  OperationExecutor(const OperationExecutor&) = delete;
  OperationExecutor& operator=(const OperationExecutor&) = delete;
  // Runs `shutdown` when it has not run.
  ~OperationExecutor();

  // Any thread. A new operation never overtakes a waiting one. Returns `NoOperationId` once the
  // executor is shutting down; none of the functions is then ever called.
  template <typename T>
  Poco::UUID runProducer(std::string name, Producer<T> producer, Consumer<T> consumer, ErrorConsumer errorConsumer) {
    if (refuses(name)) return NoOperationId;
    const auto id = newOperationId();
    return add(std::make_unique<Operation<T>>(id, std::move(name), std::move(producer), std::move(consumer),
                                              std::move(errorConsumer)));
  }

  // The owner's step. Skipped when another thread holds the executor; waits for each running
  // producer up to the time-out (5 ms when none is given). Consumers run here, and may call the
  // executor again.
  void runConsumers(fundamentals::Optional<std::chrono::milliseconds> timeout = fundamentals::nullopt);
  // True when the operation was found and removed; none of its consumers is called. Waits for a
  // running producer to return.
  bool abort(const Poco::UUID& id, fundamentals::AbortReason reason);
  // Refuses new operations, aborts the running ones (waiting up to 5 s for each producer) and
  // drops the waiting ones.
  void shutdown();

  bool hasOperation(const Poco::UUID& id) const;
  bool isPending(const Poco::UUID& id) const;
  bool isExecuting(const Poco::UUID& id) const;
  bool empty() const;
  std::size_t pendingCount() const;
  std::size_t executingCount() const;
  std::size_t size() const;

  const std::string& name() const { return name_; }
  // "Executor '<name>':\nExecuting Operations:\n\t...\nPending Operations:\n\t..."
  std::string describe() const;

private:
  using Lock = std::lock_guard<std::recursive_mutex>;
  using Waiting = std::deque<std::unique_ptr<BasicOperation>>;
  using Running = std::map<Poco::UUID, std::unique_ptr<BasicOperation>>;

  bool refuses(const std::string& operationName) const;
  static Poco::UUID newOperationId();
  Poco::UUID add(std::unique_ptr<BasicOperation> operation);
  Waiting::iterator findPending(const Poco::UUID& id, const Lock& lock);
  Waiting::const_iterator findPending(const Poco::UUID& id, const Lock& lock) const;
  Running::iterator findExecuting(const Poco::UUID& id, const Lock& lock);
  Running::const_iterator findExecuting(const Poco::UUID& id, const Lock& lock) const;

  std::uint8_t maximumRunning_;
  std::string name_;
  Running running_;
  Waiting waiting_;
  mutable std::recursive_mutex lock_;
  std::atomic<bool> shuttingDown_{false};
};

std::ostream& operator<<(std::ostream& stream, const OperationExecutor::BasicOperation& operation);
std::ostream& operator<<(std::ostream& stream, const OperationExecutor& executor);

template <typename T>
class OperationScheduler {
public:
  using SteadyClock = fundamentals::SimpleClock<std::chrono::steady_clock>;

  // The timer is not started: `scheduleIfPossible` starts nothing until `startTimer`.
  OperationScheduler(OperationExecutor& executor, std::string name, OperationExecutor::Producer<T> producer,
                     OperationExecutor::Consumer<T> consumer, OperationExecutor::ErrorConsumer errorConsumer)
      : executor_(executor),
        name_(std::move(name)),
        producer_(std::move(producer)),
        consumer_(std::move(consumer)),
        errorConsumer_(std::move(errorConsumer)) {}

  OperationScheduler(OperationExecutor& executor, std::chrono::milliseconds interval, const SteadyClock& clock,
                     std::string name, OperationExecutor::Producer<T> producer, OperationExecutor::Consumer<T> consumer,
                     OperationExecutor::ErrorConsumer errorConsumer)
      : OperationScheduler(executor, std::move(name), std::move(producer), std::move(consumer),
                           std::move(errorConsumer)) {
    startTimer(clock, interval);
  }

  // Starts the operation when the interval has passed since the last start and the previous
  // operation is neither running nor waiting. Owners call it just before `runConsumers`.
  fundamentals::Optional<Poco::UUID> scheduleIfPossible();
  // Starts the operation now, whatever the timer says.
  void schedule();

  void startTimer(const SteadyClock& clock, std::chrono::milliseconds interval) {
    last_.reset();
    timer_ = Timer{&clock, clock.now(), interval};
  }
  // Keeps the current interval (none before the first start).
  void startTimer(const SteadyClock& clock) {
    startTimer(clock, timer_ ? timer_->interval : std::chrono::milliseconds::zero());
  }
  void stopTimer() {
    last_.reset();
    timer_.reset();
  }

private:
  struct Timer {
    const SteadyClock* clock;
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds interval;
  };

  bool timerExpired() const {
    if (!timer_ || timer_->interval <= std::chrono::milliseconds::zero()) return false;
    return std::chrono::duration_cast<std::chrono::milliseconds>(timer_->clock->now() - timer_->start) >=
           timer_->interval;
  }

  OperationExecutor& executor_;
  fundamentals::Optional<Poco::UUID> last_;
  fundamentals::Optional<Timer> timer_;
  std::string name_;
  OperationExecutor::Producer<T> producer_;
  OperationExecutor::Consumer<T> consumer_;
  OperationExecutor::ErrorConsumer errorConsumer_;
};

namespace internals {
void logSchedulerLine(int level, const std::string& text);
}  // namespace internals

template <typename T>
fundamentals::Optional<Poco::UUID> OperationScheduler<T>::scheduleIfPossible() {
  if (!timerExpired()) {
    internals::logSchedulerLine(
        8, fmt::format("Not scheduling '{}' as it has not started or the timer is not expired.", name_));
    return fundamentals::nullopt;
  }
  if (last_ && executor_.hasOperation(*last_)) {
    internals::logSchedulerLine(8, fmt::format("Not scheduling '{}' as it is already scheduled.", name_));
    return fundamentals::nullopt;
  }
  internals::logSchedulerLine(7, fmt::format("Scheduling operation '{}'.", name_));
  last_.reset();
  schedule();
  return last_;
}

template <typename T>
void OperationScheduler<T>::schedule() {
  const auto id = executor_.runProducer<T>(name_, producer_, consumer_, errorConsumer_);
  if (id == OperationExecutor::NoOperationId) {
    internals::logSchedulerLine(7, fmt::format("Operation '{}' was not scheduled: executor is shutting down.", name_));
    return;
  }
  last_ = id;
  if (timer_) timer_->start = timer_->clock->now();
}

}  // namespace tavrel::scheduling

template <>
struct fmt::formatter<Poco::UUID> : fmt::formatter<std::string> {
  auto format(const Poco::UUID& id, format_context& context) const {
    return fmt::formatter<std::string>::format(id.toString(), context);
  }
};

template <>
struct fmt::formatter<tavrel::scheduling::OperationExecutor::BasicOperation> : fmt::formatter<std::string> {
  auto format(const tavrel::scheduling::OperationExecutor::BasicOperation& operation, format_context& context) const {
    return fmt::format_to(context.out(), "{} ({}) -- Is{} Finished -- Is{} Aborted", operation.name(),
                          operation.id().toString(), operation.isFinished() ? "" : " Not",
                          operation.isAborted() ? "" : " Not");
  }
};

template <>
struct fmt::formatter<tavrel::scheduling::OperationExecutor> : fmt::formatter<std::string> {
  auto format(const tavrel::scheduling::OperationExecutor& executor, format_context& context) const {
    return fmt::formatter<std::string>::format(executor.describe(), context);
  }
};
