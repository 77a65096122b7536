#include "fundamentals/random_seed.h"

#include <mutex>
#include <random>

namespace tavrel::fundamentals {

std::uint64_t drawRandomSeed() {
  static std::random_device device("/dev/urandom");
  static std::mutex deviceMutex;
  const std::lock_guard lock(deviceMutex);
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

}  // namespace tavrel::fundamentals
