#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <typeindex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fundamentals/optional.h"
#include "fundamentals/timeout_error.h"
#include "product_management/product_errors.h"
#include "product_management/product_lock.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

namespace tavrel::product_management {
namespace {

using namespace std::chrono_literals;
using fundamentals::ProductId;
using ::testing::HasSubstr;
using ::testing::Not;

[[maybe_unused]] const bool productLockLogging = test_support::startTestLoggerBeforeTests({productLockerChannel});

ProductLocker& locker() { return ProductLocker::Instance(); }

std::chrono::milliseconds elapsedSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(ProductLockerTest, ImmediateSecondLockFailsNamingTheHolder) {
  const ProductId product("1001");
  auto first = locker().lock(product, "install");
  for (const std::string name : {"install", "verify"}) {
    EXPECT_EQ(test_support::messageOf<ProductLockError>([&] { locker().lock(product, name); }),
              "Failed locking product 1001. The product is already locked by '" + first.lockId().toString() +
                  " (install)'. Cannot lock '" + name + "'.");
  }
  EXPECT_TRUE(locker().verifyLock(first, product));
  EXPECT_FALSE(locker().verifyLock(first, ProductId("1002")));
}

TEST(ProductLockerTest, ProductsAreIndependentAndComparedAsText) {
  auto a = locker().lock(ProductId("1011"), "a");
  auto b = locker().lock(ProductId("01011"), "b");
  EXPECT_TRUE(locker().isLocked(ProductId("1011")));
  EXPECT_TRUE(locker().isLocked(ProductId("01011")));
  EXPECT_FALSE(a == b);
}

TEST(ProductLockerTest, DestroyingTheLockFreesTheProduct) {
  const ProductId product("1021");
  auto lock = fundamentals::Optional<ProductLock>(locker().lock(product, "first"));
  const auto id = lock->lockId();
  lock.reset();
  EXPECT_FALSE(locker().isLocked(product));
  auto again = locker().lock(product, "second");
  EXPECT_NE(again.lockId(), id);
}

// A moved lock holds the product alone; the moved-from object frees nothing and verifies nothing.
TEST(ProductLockerTest, MovingKeepsTheProductLocked) {
  static_assert(!std::is_copy_constructible_v<ProductLock> && !std::is_copy_assignable_v<ProductLock>);
  const ProductId product("1031");
  auto original = locker().lock(product, "move");
  const auto id = original.lockId();
  {
    ProductLock moved(std::move(original));
    EXPECT_TRUE(original.lockId().isNull());
    EXPECT_FALSE(locker().verifyLock(original, product));
    EXPECT_EQ(moved.lockId(), id);
    EXPECT_TRUE(locker().verifyLock(moved, product));
    { ProductLock gone(std::move(original)); }
    EXPECT_TRUE(locker().isLocked(product));
  }
  EXPECT_FALSE(locker().isLocked(product));

  auto first = locker().lock(ProductId("1032"), "first");
  auto second = locker().lock(ProductId("1033"), "second");
  first = std::move(second);  // frees 1032, keeps 1033
  EXPECT_FALSE(locker().isLocked(ProductId("1032")));
  EXPECT_TRUE(locker().verifyLock(first, ProductId("1033")));
}

TEST(ProductLockerTest, WaitingLockTakesTheProductWhenAnotherThreadReleasesIt) {
  const ProductId product("1041");
  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&] {
    auto lock = locker().lock(product, "holder");
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  auto waiter = std::async(std::launch::async, [&] { return locker().lock(product, "storeGameSettings", 0ms); });
  EXPECT_EQ(waiter.wait_for(150ms), std::future_status::timeout);
  release.set_value();
  holder.join();
  auto lock = waiter.get();
  EXPECT_TRUE(locker().verifyLock(lock, product));
  EXPECT_EQ(lock.name(), "storeGameSettings");
}

TEST(ProductLockerTest, WaitingLockGivesUpAfterItsTimeout) {
  const ProductId product("1051");
  auto held = locker().lock(product, "holder");
  auto result = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    try {
      locker().lock(product, "waiter", 200ms);
    } catch (const ProductLockError& error) {
      EXPECT_EQ(error.message(),
                "Failed locking product 1051. Exceeded the maximum amount of time, 200 ms, to wait for the lock.");
      EXPECT_EQ(error.rootTypes(), std::vector<std::type_index>{typeid(fundamentals::TimeoutError)});
      return elapsedSince(start);
    }
    ADD_FAILURE() << "the wait did not time out";
    return 0ms;
  });
  const auto waited = result.get();
  EXPECT_GE(waited, 200ms);
  EXPECT_LT(waited, 5s);
  EXPECT_TRUE(locker().verifyLock(held, product));
}

TEST(ProductLockerTest, WaitingLockOnAFreeProductLogsOnlyTheCreation) {
  test_support::LogCapture log;
  auto lock = locker().lock(ProductId("1061"), "free-wait", 1000ms);
  EXPECT_THAT(log.lines(), HasSubstr("Locking product 1061 with the lock named 'free-wait'."));
  EXPECT_THAT(log.lines(), Not(HasSubstr("is already locked")));
}

TEST(ProductLockerTest, RetryingLockSucceedsOnceTheHolderLeaves) {
  const ProductId product("1071");
  auto held = fundamentals::Optional<ProductLock>(locker().lock(product, "holder"));
  std::thread releaser([&] {
    std::this_thread::sleep_for(100ms);
    held.reset();
  });
  auto lock = locker().lock(product, "retrier", 100, 20ms);
  releaser.join();
  EXPECT_TRUE(locker().verifyLock(lock, product));
}

TEST(ProductLockerTest, RetryingLockMakesItsAttemptsThenThrows) {
  const ProductId product("1081");
  auto held = locker().lock(product, "holder");
  struct Case {
    std::uint8_t maxAttempts;
    int pauses;
  };
  for (const auto& [maxAttempts, pauses] : {Case{0, 1}, Case{3, 3}}) {
    test_support::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(test_support::messageOf<ProductLockError>([&] { locker().lock(product, "retrier", maxAttempts, 30ms); }),
              "Failed locking product 1081. Exceeded maximum number of attempts, " + std::to_string(maxAttempts) + ".");
    EXPECT_GE(elapsedSince(start), 30ms * pauses);
    const auto lines = log.lines();
    EXPECT_THAT(lines, HasSubstr("having done " + std::to_string(pauses - 1) + " retries."));
    EXPECT_THAT(lines, Not(HasSubstr("having done " + std::to_string(pauses) + " retries.")));
  }
  // An interval of zero still ends after the attempts.
  EXPECT_THROW(locker().lock(product, "retrier", 5, 0ms), ProductLockError);
  EXPECT_TRUE(locker().verifyLock(held, product));
}

// Many threads race for one product: exactly one wins while it holds the lock.
TEST(ProductLockerTest, ConcurrentImmediateLocksHaveOneWinner) {
  const ProductId product("1091");
  std::atomic<int> winners{0};
  std::atomic<int> attempts{0};
  std::promise<void> done;
  auto doneFuture = done.get_future().share();
  std::vector<std::thread> threads;
  for (int index = 0; index < 8; ++index) {
    threads.emplace_back([&, doneFuture] {
      try {
        auto lock = locker().lock(product, "racer");
        ++winners;
        ++attempts;
        doneFuture.wait();
      } catch (const ProductLockError&) {
        ++attempts;
      }
    });
  }
  while (attempts < 8) std::this_thread::sleep_for(1ms);
  done.set_value();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(winners, 1);
  EXPECT_FALSE(locker().isLocked(product));
}

TEST(ProductErrorsTest, Messages) {
  EXPECT_EQ(ProductLockError(ProductId("7"), "").message(), "Failed locking product 7.");
  EXPECT_EQ(ProductLockError(ProductId("7"), "Busy.").message(), "Failed locking product 7. Busy.");
  EXPECT_EQ(ProductLockError(ProductId("7"), "", fundamentals::TimeoutError("t")).message(),
            "Failed locking product 7. ");
  EXPECT_EQ(ProductLockError("Plain.").message(), "Plain.");
  EXPECT_EQ(ProductNotFoundError(ProductId("7"), "Gone.").message(), "The product '7' was not found. Gone.");
  EXPECT_EQ(ProductUninstallError("No uninstaller.").message(), "No uninstaller.");
}

}  // namespace
}  // namespace tavrel::product_management
