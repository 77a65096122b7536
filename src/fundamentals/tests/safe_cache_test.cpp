#include <string>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "fundamentals/safe_cache.h"

namespace tavrel::fundamentals {
namespace {

TEST(SafeCache, HitsMissesAndUpdates) {
  SafeCache<int, std::string> cache;
  EXPECT_FALSE(cache.find(1).has_value());
  try {
    cache[1];
    FAIL() << "a missing key must throw";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Cache miss on the key '1'.");
  }

  cache.updateCacheLine(1, "one");
  cache.updateCacheLine(1, "uno");  // the same entry, not a second one
  EXPECT_EQ(cache[1], "uno");
  cache.invalidate(1);
  EXPECT_FALSE(cache.find(1).has_value());
}

TEST(SafeCache, ReplacesTheLeastRecentlyUsedEntry) {
  SafeCache<int, int, 3> cache;
  for (int key = 1; key <= 3; ++key) cache.updateCacheLine(key, key * 10);
  EXPECT_EQ(cache[1], 10);  // 2 is now the one used longest ago
  cache.updateCacheLine(4, 40);
  EXPECT_FALSE(cache.find(2).has_value());
  EXPECT_EQ(cache.find(1), 10);
  EXPECT_EQ(cache.find(3), 30);
  EXPECT_EQ(cache.find(4), 40);

  cache.invalidate(3);  // a freed entry is taken before any used one
  cache.updateCacheLine(5, 50);
  EXPECT_EQ(cache.find(1), 10);
  EXPECT_EQ(cache.find(4), 40);
  EXPECT_EQ(cache.find(5), 50);
}

TEST(FastCache, HoldsTwoHundredFiftySixEntriesByDefault) {
  FastCache<int, int> cache;
  for (int key = 0; key < 257; ++key) cache.updateCacheLine(key, key);
  EXPECT_EQ(cache.find(0), nullptr);
  ASSERT_NE(cache.find(1), nullptr);
  EXPECT_EQ(cache[256], 256);
}

}  // namespace
}  // namespace tavrel::fundamentals
