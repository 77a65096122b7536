#include "fundamentals/scope_timer.h"

#include <chrono>

#include "service_library/logger.h"

namespace tavrel::fundamentals {

using service_library::Logger;

namespace {

std::function<void()> logElapsedTime(const std::string& name) {
  const auto start = std::chrono::steady_clock::now();
  return [name, start] {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    Logger::ChannelInfo(timerChannel, "{} took {} milliseconds.", name, elapsed.count());
  };
}

}  // namespace

ScopeTimer::ScopeTimer(const std::string& name) : ScopeExecutor(name, logElapsedTime(name)) {
  Logger::ChannelInfo(timerChannel, "{} started.", name);
}

}  // namespace tavrel::fundamentals
