#include "threads/thread_guard.h"

#include <sstream>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"

namespace tavrel::threads {

void ThreadGuard::verifyThread(const std::string& callName) {
  const auto caller = std::this_thread::get_id();
  if (!bound_.load(std::memory_order_acquire)) {
    std::lock_guard lock(lock_);
    if (!bound_.load(std::memory_order_relaxed)) {
      owner_ = caller;
      bound_.store(true, std::memory_order_release);
      return;
    }
  }
  if (caller == owner_) return;

  std::ostringstream owner;
  owner << owner_;
  const std::string text = fmt::format(
      "Not thread safe call '{}' was made from different thread than it was initially assigned to (TID {}).", callName,
      owner.str());
  service_library::Logger::Critical("{}", text);
  throw error_handling::UndefinedBehaviorError(text);
}

}  // namespace tavrel::threads
