#include "scheduling/timer.h"

#include <pthread.h>

#include "fundamentals/scope_timer.h"
#include "service_library/logger.h"

namespace tavrel::scheduling {

using service_library::Logger;

Timer::Timer(std::string name, std::chrono::milliseconds interval, std::function<void()> function,
             std::chrono::milliseconds startDelay, std::uint64_t maximumFirings)
    : name_(std::move(name)),
      interval_(interval),
      startDelay_(startDelay),
      maximumFirings_(maximumFirings),
      function_(std::move(function)) {
  Logger::ChannelInfo(fundamentals::timerChannel,
                      "The timer '{}' is starting after a delay of {}ms and firing every {}ms.", name_,
                      startDelay_.count(), interval_.count());
  thread_ = std::thread([this] { run(); });
  pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
}

Timer::~Timer() { stop(); }

void Timer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Timer::run() {
  auto due = std::chrono::steady_clock::now() + startDelay_;
  for (std::uint64_t firings = 0; firings < maximumFirings_; ++firings) {
    {
      std::unique_lock lock(mutex_);
      if (stopped_.wait_until(lock, due, [this] { return stopping_; })) return;
    }
    try {
      function_();
    } catch (const std::exception& error) {
      Logger::Error("The timer '{}' caught an error: {}", name_, error.what());
    }
    due += interval_;
    // A late firing does not make up for the ones it missed.
    const auto now = std::chrono::steady_clock::now();
    if (due < now) due = now;
  }
}

}  // namespace tavrel::scheduling
