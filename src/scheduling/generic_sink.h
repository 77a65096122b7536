#pragma once
// `GenericSink` gathers items for a while and hands them over in one batch: when the first item
// of a batch has waited the maximum delay, or when nothing was added for the last-add delay.
// A delay of zero never expires. The owner calls it from one thread; it takes no lock.
//
//   GenericSink<GameReleaseKey, std::unordered_set<GameReleaseKey>> sink(
//       "LicenseScheduler", 2000ms, 200ms, clock, [this](auto keys) { fetch(std::move(keys)); });
//   sink.add(key);               // an equal item is kept once
//   sink.signalIfExpired();      // from the owner's periodic step

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "fundamentals/simple_clock.h"

namespace tavrel::scheduling {

namespace internals {
[[noreturn]] void throwSinkWithoutCallback(const std::string& name);
void logSinkPublishing(const std::string& name, std::size_t count, bool maximumExpired, bool lastAddExpired);
}  // namespace internals

template <typename Item, typename Container>
class GenericSink {
public:
  using Clock = fundamentals::SimpleClock<std::chrono::steady_clock>;
  using Callback = std::function<void(Container)>;

  // Throws `TracedError` "Sink '{name}' callback may not be null!" without a callback.
  GenericSink(std::string name, std::chrono::milliseconds maximumDelay, std::chrono::milliseconds lastAddDelay,
              const Clock& clock, Callback callback)
      : name_(std::move(name)),
        maximumDelay_(maximumDelay),
        lastAddDelay_(lastAddDelay),
        clock_(clock),
        callback_(std::move(callback)) {
    if (!callback_) internals::throwSinkWithoutCallback(name_);
  }

  void add(Item item) {
    const auto now = clock_.now();
    if (items_.empty()) batchStart_ = now;
    lastAdd_ = now;
    if constexpr (requires(Container & container) { container.push_back(std::move(item)); }) {
      std::erase(items_, item);
      items_.push_back(std::move(item));
    } else {
      items_.erase(item);
      items_.insert(std::move(item));
    }
  }

  // Hands the batch over when it is due; an exception of the callback goes on, the batch gone.
  bool signalIfExpired() {
    if (items_.empty()) return false;
    const auto now = clock_.now();
    const bool maximumExpired = expired(batchStart_, maximumDelay_, now);
    const bool lastAddExpired = expired(lastAdd_, lastAddDelay_, now);
    if (!maximumExpired && !lastAddExpired) return false;
    internals::logSinkPublishing(name_, items_.size(), maximumExpired, lastAddExpired);
    auto batch = std::exchange(items_, Container{});
    callback_(std::move(batch));
    return true;
  }

  std::size_t size() const { return items_.size(); }
  const std::string& name() const { return name_; }

private:
  static bool expired(Clock::time_point since, std::chrono::milliseconds delay, Clock::time_point now) {
    return delay > std::chrono::milliseconds::zero() &&
           std::chrono::duration_cast<std::chrono::milliseconds>(now - since) >= delay;
  }

  std::string name_;
  std::chrono::milliseconds maximumDelay_;
  std::chrono::milliseconds lastAddDelay_;
  const Clock& clock_;
  Callback callback_;
  Container items_;
  Clock::time_point batchStart_;
  Clock::time_point lastAdd_;
};

}  // namespace tavrel::scheduling
