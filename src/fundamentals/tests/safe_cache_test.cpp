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

TEST(FastCache, TheFirstDescentRuleReplacesTheEntryAfterOneReadMeanwhile) {
  using DescentCache = FastCache<int, int, 256, cache_strategy::Replacement::FirstDescent>;
  DescentCache filled;
  for (int key = 0; key < 257; ++key) filled.updateCacheLine(key, key);
  EXPECT_EQ(filled.find(0), nullptr);  // filled in turn: the oldest goes
  EXPECT_NE(filled.find(1), nullptr);

  DescentCache read;
  for (int key = 0; key < 256; ++key) read.updateCacheLine(key, key);
  ASSERT_NE(read.find(5), nullptr);
  read.updateCacheLine(256, 256);
  EXPECT_EQ(read.find(6), nullptr);  // the first entry used before the one just before it
  EXPECT_NE(read.find(0), nullptr);  // though older, it stays
  EXPECT_NE(read.find(5), nullptr);
}

}  // namespace
}  // namespace tavrel::fundamentals
