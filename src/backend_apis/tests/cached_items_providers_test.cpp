#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "backend_apis/cached_items_providers.h"
#include "backend_apis/tests/backend_api_test_support.h"
#include "fundamentals/pause_signal.h"
#include "http/response_fetcher.h"
#include "json/object.h"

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

namespace tavrel::backend_apis {
namespace {

using fundamentals::Optional;
using testing_support::BackendApiTest;
using NumbersProvider = PaginatedCachedItemsProvider<std::string, int>;
using SingleNumberProvider = SingleItemCachedItemsProvider<std::string, int>;

TAVREL_QT_APPLICATION_FOR_TESTS();

class PaginatedProviderTest : public BackendApiTest {
protected:
  std::unique_ptr<NumbersProvider> makeProvider(Optional<std::string> singleGameKey = fundamentals::nullopt) {
    return std::make_unique<NumbersProvider>(
        "Numbers", *manager_,
        [this](const Optional<std::string>& token) {
          auto request = http::testing_support::requestTo(backend_, "/list");
          if (token) request.query.parameters.emplace("page_token", *token);
          return request;
        },
        [](const json::Object& item) { return std::pair(item.get<std::string>("key"), item.get<int>("value")); },
        std::move(singleGameKey));
  }

  std::size_t listRequests() const { return backend_.requests("/list").size(); }

  // Keys a and b on the first page, a again and c on the second.
  void routeListing() {
    backend_.routePages(
        "GET", "/list",
        {R"([{"key":"a","value":1},{"key":"b","value":2}])", R"([{"key":"a","value":3},{"key":"c","value":4}])"});
  }
};

TEST_F(PaginatedProviderTest, AListingIsFetchedOnceAndTheFirstEntryOfAKeyWins) {
  routeListing();
  auto provider = makeProvider();
  std::vector<int> reported;
  run([&] {
    provider->foreachItem(abort_, CachedItemsPolicy::AllowCache, [&](int value) { reported.push_back(value); });
  });
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), reported);
  const auto items = run([&] { return provider->allKnownItems(abort_); });
  EXPECT_EQ((std::unordered_map<std::string, int>{{"a", 1}, {"b", 2}, {"c", 4}}), items);
  EXPECT_TRUE(run([&] { return provider->hasItem(abort_, "c"); }));
  EXPECT_THROW(run([&] { return provider->item(abort_, "z"); }), std::out_of_range);
  EXPECT_EQ(2u, listRequests());

  reported.clear();
  run([&] {
    provider->foreachItem(abort_, CachedItemsPolicy::BypassCache, [&](int value) { reported.push_back(value); });
  });
  EXPECT_EQ(4u, reported.size());
  EXPECT_EQ(4u, listRequests());
}

TEST_F(PaginatedProviderTest, WithoutASignedInUserNothingIsSentAndTheCacheStaysEmptyUntilInvalidated) {
  routeListing();
  signOut();
  auto provider = makeProvider();
  EXPECT_TRUE(run([&] { return provider->allKnownItems(abort_); }).empty());
  EXPECT_TRUE(run([&] { return provider->allKnownItems(abort_); }).empty());
  signIn();
  EXPECT_TRUE(run([&] { return provider->allKnownItems(abort_); }).empty());
  EXPECT_EQ(0u, listRequests());
  run([&] { provider->invalidate(abort_); });
  EXPECT_EQ(3u, run([&] { return provider->allKnownItems(abort_); }).size());
}

TEST_F(PaginatedProviderTest, InSingleGameModeOtherKeysAreNeitherCachedNorReported) {
  routeListing();
  auto provider = makeProvider("a");
  std::vector<int> reported;
  run([&] { provider->invalidateCache(abort_, [&](int value) { reported.push_back(value); }); });
  EXPECT_EQ((std::vector<int>{1, 3}), reported);
  EXPECT_EQ((std::unordered_map<std::string, int>{{"a", 1}}), run([&] { return provider->allKnownItems(abort_); }));
}

TEST_F(PaginatedProviderTest, AFailedPageEmptiesTheCacheAndReachesTheCaller) {
  routeListing();
  auto provider = makeProvider();
  run([&] { provider->invalidate(abort_); });
  backend_.routePages("GET", "/list", {R"([{"key":"a","value":1}])", R"([{"key":"b","value":"two"}])"});
  EXPECT_ANY_THROW(run([&] { provider->invalidate(abort_); }));
  EXPECT_TRUE(run([&] { return provider->allKnownItems(abort_); }).empty());
  backend_.route("GET", "/list", test_support::CannedResponse{.status = 500});
  EXPECT_THROW(run([&] { makeProvider()->allKnownItems(abort_); }), http::ResponseFetcherError);
}

TEST_F(PaginatedProviderTest, AnAbortKeepsWhatArrivedWithoutAnError) {
  routeListing();
  auto provider = makeProvider();
  run([&] {
    provider->invalidateCache(abort_, [&](int) { abort_.signal(fundamentals::AbortReason::ClientShutdown); });
  });
  abort_.reset();
  EXPECT_EQ((std::unordered_map<std::string, int>{{"a", 1}}), run([&] { return provider->allKnownItems(abort_); }));
  EXPECT_EQ(1u, listRequests());
}

class SingleItemProviderTest : public BackendApiTest {
protected:
  SingleNumberProvider provider_{
      "Single", *manager_,
      [this](const std::string& key) { return http::testing_support::requestTo(backend_, "/items/" + key); },
      [](const fundamentals::AbortSignal&, const fundamentals::PauseSignal&,
         const http::HttpResponse& response) -> Optional<int> {
        if (!response.isSuccess() || response.content.isEmpty()) return fundamentals::nullopt;
        return response.content.toInt();
      }};
  const fundamentals::PauseSignal& pause_ = fundamentals::PauseSignal::nonPauseable_;
};

TEST_F(SingleItemProviderTest, ItemsAreFetchedOncePerKeyAndAnEmptyAnswerKeepsTheOlderEntry) {
  backend_.route("GET", "/items/a", test_support::CannedResponse{.body = "5"});
  EXPECT_EQ(5, run([&] { return provider_.item("a", abort_, pause_, CachedItemsPolicy::AllowCache); }));
  EXPECT_EQ(5, run([&] { return provider_.item("a", abort_, pause_, CachedItemsPolicy::AllowCache); }));
  EXPECT_EQ(1u, backend_.requests("/items/a").size());
  backend_.route("GET", "/items/a", test_support::CannedResponse{.status = 204});
  EXPECT_EQ(5, run([&] { return provider_.item("a", abort_, pause_, CachedItemsPolicy::BypassCache); }));
  EXPECT_EQ(2u, backend_.requests("/items/a").size());
  EXPECT_THROW(run([&] { return provider_.item("b", abort_, pause_, CachedItemsPolicy::AllowCache); }),
               std::out_of_range);
}

TEST_F(SingleItemProviderTest, AFetchAnswersEvenWhenItsEntryIsGoneBeforeTheReadBack) {
  // A NaN key never finds its own entry: it stands for an `invalidate` that ran between the
  // fetch storing the entry and the fetch reading it back.
  SingleItemCachedItemsProvider<double, int> provider{
      "NaN", *manager_, [this](double) { return http::testing_support::requestTo(backend_, "/items/nan"); },
      [](const fundamentals::AbortSignal&, const fundamentals::PauseSignal&,
         const http::HttpResponse& response) -> Optional<int> { return response.content.toInt(); }};
  backend_.route("GET", "/items/nan", test_support::CannedResponse{.body = "5"});
  const double key = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(5, run([&] { return provider.item(key, abort_, pause_, CachedItemsPolicy::BypassCache); }));
}

}  // namespace
}  // namespace tavrel::backend_apis
