#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "backend_apis/cached_items_providers.h"

namespace tavrel::backend_apis {
namespace {

using TextProvider = SingleItemCachedItemsProvider<std::string, std::string>;
using NumberProvider = SingleItemCachedItemsProvider<std::string, int>;

class CachedItemsProvidersTest : public ::testing::Test {
protected:
  ~CachedItemsProvidersTest() override { registry().removeAll(); }
  static CachedItemsProviders& registry() { return CachedItemsProviders::instance(); }
};

TEST_F(CachedItemsProvidersTest, FirstRegistrationOfAnIdentifierStays) {
  EXPECT_FALSE(registry().hasProvider(RequestIdentifier::GamesDbReleases));
  registry().initialize(RequestIdentifier::GamesDbReleases, std::make_unique<TextProvider>("first"));
  registry().initialize(RequestIdentifier::GamesDbReleases, std::make_unique<TextProvider>("second"));
  EXPECT_EQ(registry().provider<TextProvider>(RequestIdentifier::GamesDbReleases).name(), "first");
  registry().remove(RequestIdentifier::GamesDbReleases);
  EXPECT_FALSE(registry().hasProvider(RequestIdentifier::GamesDbReleases));
}

TEST_F(CachedItemsProvidersTest, TypedAccessRefusesMissingAndMistypedProviders) {
  EXPECT_THROW(registry().provider<TextProvider>(RequestIdentifier::GameTimes), std::out_of_range);
  registry().initialize(RequestIdentifier::GameTimes, std::make_unique<NumberProvider>("numbers"));
  EXPECT_THROW(registry().provider<TextProvider>(RequestIdentifier::GameTimes), fundamentals::BadCast);
  EXPECT_EQ(fmt::format("{}", RequestIdentifier::GameTouches), "GameTouches");
}

TEST_F(CachedItemsProvidersTest, SingleItemsAreCachedReplacedAndInvalidatedPerKey) {
  TextProvider provider("GamesDbReleases");
  EXPECT_FALSE(provider.item("zarn_1"));
  provider.cacheItem("zarn_1", "one");
  provider.cacheItem("zarn_1", "uno");
  provider.cacheItem("zarn_2", "two");
  EXPECT_EQ(provider.item("zarn_1"), "uno");
  provider.invalidate("zarn_1");
  provider.invalidate("zarn_3");
  EXPECT_FALSE(provider.item("zarn_1"));
  EXPECT_EQ(provider.item("zarn_2"), "two");
}

}  // namespace
}  // namespace tavrel::backend_apis
