#include "product_management/product_lock.h"

#include <thread>

#include <Poco/UUIDGenerator.h>

#include "fundamentals/simple_clock.h"
#include "fundamentals/wait_while.h"
#include "product_management/product_errors.h"
#include "service_library/logger.h"

namespace tavrel::product_management {

using fundamentals::ProductId;
using service_library::Logger;

namespace {

constexpr std::chrono::milliseconds lockPollInterval{50};

// Sleeps in whole milliseconds until at least `interval` has passed.
void pauseFor(std::chrono::milliseconds interval) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (elapsed >= interval) return;
    std::this_thread::sleep_for(interval - elapsed);
  }
}

}  // namespace

ProductLock::ProductLock(Poco::UUID lockId, std::string name) : lockId_(std::move(lockId)), name_(std::move(name)) {}

ProductLock::ProductLock(ProductLock&& other) noexcept : lockId_(other.lockId_), name_(std::move(other.name_)) {
  other.lockId_ = Poco::UUID::null();
}

ProductLock& ProductLock::operator=(ProductLock&& other) noexcept {
  if (this != &other) {
    release();
    lockId_ = other.lockId_;
    name_ = std::move(other.name_);
    other.lockId_ = Poco::UUID::null();
  }
  return *this;
}

ProductLock::~ProductLock() { release(); }

void ProductLock::release() noexcept {
  if (lockId_.isNull()) return;
  try {
    const auto id = lockId_.toString();
    Logger::ChannelInfo(productLockerChannel, "Unlocking '{}' under ID {}.", name_, id);
    ProductLocker::Instance().unlock(*this);
    Logger::ChannelInfo(productLockerChannel, "Unlocked '{}' under ID {}.", name_, id);
  } catch (const std::exception& error) {
    Logger::Error("Failed to release the product lock '{}': {}", name_, error.what());
  }
  lockId_ = Poco::UUID::null();
}

ProductLocker::ProductLocker() : generator_(Poco::UUIDGenerator::defaultGenerator()) {}

ProductLock ProductLocker::lock(const ProductId& productId, const std::string& name) {
  Guard guard(mutex_);
  if (isLocked(productId, guard)) {
    const auto holder = findLockDetails(productId, guard);
    throw ProductLockError(productId, fmt::format("The product is already locked by '{} ({})'. Cannot lock '{}'.",
                                                  holder.lockId.toString(), holder.name, name));
  }
  return createLock(productId, name, guard);
}

ProductLock ProductLocker::lock(const ProductId& productId, const std::string& name,
                                std::chrono::milliseconds timeout) {
  {
    Guard guard(mutex_);
    if (!isLocked(productId, guard)) return createLock(productId, name, guard);
  }
  Logger::ChannelInfo(productLockerChannel,
                      "The product {} is already locked. Will wait and attempt to lock '{}' again.", productId, name);
  Guard guard(mutex_, std::defer_lock);
  try {
    fundamentals::waitWhile(
        [&] {
          if (!guard.try_lock()) return true;
          if (!isLocked(productId, guard)) return false;
          guard.unlock();
          return true;
        },
        fundamentals::stdChronoClock<std::chrono::steady_clock>, lockPollInterval, timeout);
  } catch (const error_handling::TracedError& error) {
    if (guard.owns_lock()) guard.unlock();
    throw ProductLockError(
        productId, fmt::format("Exceeded the maximum amount of time, {} ms, to wait for the lock.", timeout.count()),
        error);
  }
  return createLock(productId, name, guard);
}

ProductLock ProductLocker::lock(const ProductId& productId, const std::string& name, std::uint8_t maxAttempts,
                                std::chrono::milliseconds interval) {
  std::uint8_t attempts = 0;
  for (;;) {
    {
      Guard guard(mutex_, std::try_to_lock);
      if (guard.owns_lock() && !isLocked(productId, guard)) return createLock(productId, name, guard);
    }
    Logger::ChannelInfo(productLockerChannel,
                        "The product '{}' is already locked. Will wait for it to be released having done {} retries.",
                        productId, attempts);
    ++attempts;
    pauseFor(interval);
    if (attempts >= maxAttempts) {
      throw ProductLockError(productId, fmt::format("Exceeded maximum number of attempts, {}.", maxAttempts));
    }
  }
}

void ProductLocker::unlock(const ProductLock& lock) {
  Guard guard(mutex_);
  std::erase_if(locks_, [&lock](const LockDetails& entry) { return entry.lockId == lock.lockId(); });
}

bool ProductLocker::isLocked(const ProductId& productId) {
  Guard guard(mutex_);
  return isLocked(productId, guard);
}

bool ProductLocker::verifyLock(const ProductLock& lock, const ProductId& productId) {
  if (lock.lockId().isNull()) return false;
  Guard guard(mutex_);
  return std::any_of(locks_.begin(), locks_.end(), [&](const LockDetails& entry) {
    return entry.lockId == lock.lockId() && entry.productId == productId;
  });
}

bool ProductLocker::isLocked(const ProductId& productId, const Guard&) const {
  return std::any_of(locks_.begin(), locks_.end(),
                     [&productId](const LockDetails& entry) { return entry.productId == productId; });
}

ProductLocker::LockDetails ProductLocker::findLockDetails(const ProductId& productId, const Guard&) const {
  for (const auto& entry : locks_) {
    if (entry.productId == productId) return entry;
  }
  return {Poco::UUID::null(), ProductId(), {}};
}

ProductLock ProductLocker::createLock(const ProductId& productId, const std::string& name, const Guard&) {
  Logger::ChannelInfo(productLockerChannel, "Locking product {} with the lock named '{}'.", productId, name);
  auto lockId = generator_.createRandom();
  locks_.push_back({lockId, productId, name});
  return ProductLock(std::move(lockId), name);
}

}  // namespace tavrel::product_management
