#include "sql_fundamentals/optimized_session_interface.h"

#include <system_error>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"

namespace tavrel::sql_fundamentals::internals {

using service_library::Logger;

void releaseHolderLock(std::unique_lock<std::mutex>& lock, const std::string& name) {
  if (lock.owns_lock()) {
    lock.unlock();
    Logger::Debug("Early releasing lock for session {}.", name);
  } else {
    Logger::Debug("Unlocking already unlocked session {}.", name);
  }
}

void reacquireHolderLock(std::unique_lock<std::mutex>& lock, const std::string& name) {
  if (lock.owns_lock()) {
    Logger::Debug("Locking already locked session {}.", name);
    return;
  }
  try {
    lock.lock();
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::resource_deadlock_would_occur) {
      Logger::Debug("Locking already locked session {}.", name);
      return;
    }
    throw error_handling::TracedError(
        fmt::format("Unable to retake lock for session {}. Error code: {}", name, error.code().message()), error);
  }
  Logger::Debug("Retaking lock for session {}.", name);
}

}  // namespace tavrel::sql_fundamentals::internals
