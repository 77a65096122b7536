#pragma once
// Product locks give one operation exclusive use of one product while it changes what is
// installed of it. Locks are cooperative and live in this process only: the installed
// products store writes a record only for the holder of its product's lock.
//
//   auto& locker = ProductLocker::Instance();
//   ProductLock lock = locker.lock(productId, "addOfflineProduct");          // or throws at once
//   ProductLock waited = locker.lock(productId, "storeGameSettings", 5s);     // waits up to 5 s
//   InstalledProducts::Instance().store(session, record, lock);
//   // the product is free again when `lock` is destroyed
//
// A `ProductLock` can be moved but not copied: a copy would free the product when it is
// destroyed while the holder still works. A second request for a locked product fails (or
// waits), whoever asks, so an operation never asks again for a product it holds.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <Poco/UUID.h>

#include "fundamentals/product_id.h"
#include "fundamentals/singleton.h"

namespace Poco {
class UUIDGenerator;
}

namespace tavrel::product_management {

// Log channel of the lines about taking and releasing product locks.
inline constexpr const char* productLockerChannel = "ProductLocker";

class ProductLock {
public:
  ProductLock(ProductLock&& other) noexcept;
  ProductLock& operator=(ProductLock&& other) noexcept;
  ProductLock(const ProductLock&) = delete;
  ProductLock& operator=(const ProductLock&) = delete;
  // Frees the product unless the lock was moved away. Never throws.
  ~ProductLock();

  // The null UUID once moved from.
  const Poco::UUID& lockId() const { return lockId_; }
  const std::string& name() const { return name_; }

  friend bool operator==(const ProductLock& left, const ProductLock& right) {
    return left.name_ == right.name_ && left.lockId_ == right.lockId_;
  }

private:
  friend class ProductLocker;
  ProductLock(Poco::UUID lockId, std::string name);
  void release() noexcept;

  Poco::UUID lockId_;
  std::string name_;
};

class ProductLocker : private fundamentals::Singleton<ProductLocker, std::mutex> {
  friend class fundamentals::Singleton<ProductLocker, std::mutex>;

public:
  using Singleton::Instance;
  using Guard = std::unique_lock<std::mutex>;

  struct LockDetails {
    Poco::UUID lockId;
    fundamentals::ProductId productId;
    std::string name;
  };

  // Immediate: throws `ProductLockError` naming the holder when the product is locked.
  ProductLock lock(const fundamentals::ProductId& productId, const std::string& name);
  // Waits, polling every 50 ms, until the product is free; throws `ProductLockError` (with the
  // `TimeoutError` as cause) after `timeout`. A time-out of zero or less waits without limit.
  ProductLock lock(const fundamentals::ProductId& productId, const std::string& name,
                   std::chrono::milliseconds timeout);
  // Makes `maxAttempts` attempts (at least one), pausing `interval` after each failed one, then
  // throws `ProductLockError`. A busy locker counts as a failed attempt.
  ProductLock lock(const fundamentals::ProductId& productId, const std::string& name, std::uint8_t maxAttempts,
                   std::chrono::milliseconds interval);

  // Nothing happens for a lock that is not held.
  void unlock(const ProductLock& lock);
  bool isLocked(const fundamentals::ProductId& productId);
  // Whether `lock` is the one held for `productId` (its name is not compared).
  bool verifyLock(const ProductLock& lock, const fundamentals::ProductId& productId);

private:
  ProductLocker();

  // Each takes the holder's guard of `mutex_`, so that it cannot be called without it.
  bool isLocked(const fundamentals::ProductId& productId, const Guard& guard) const;
  // A null id with empty product id and name when the product is free.
  LockDetails findLockDetails(const fundamentals::ProductId& productId, const Guard& guard) const;
  ProductLock createLock(const fundamentals::ProductId& productId, const std::string& name, const Guard& guard);

  std::mutex mutex_;
  std::vector<LockDetails> locks_;
  Poco::UUIDGenerator& generator_;
};

}  // namespace tavrel::product_management
