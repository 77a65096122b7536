#include "sql_fundamentals/client_storage_path.h"

#include <mutex>

#include "fundamentals/constants.h"

namespace tavrel::sql_fundamentals {

namespace {

std::mutex sourceMutex;
std::function<std::string()> source;

}  // namespace

std::string clientStoragePath() {
  std::function<std::string()> current;
  {
    std::lock_guard lock(sourceMutex);
    current = source;
  }
  return current ? current() : fundamentals::constants::defaultStoragePath();
}

void setClientStoragePathSource(std::function<std::string()> newSource) {
  std::lock_guard lock(sourceMutex);
  source = std::move(newSource);
}

}  // namespace tavrel::sql_fundamentals
