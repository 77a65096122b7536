#include "user_library/tavrel_library_api.h"

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "json/object.h"
#include "user_library/updated_releases_fetcher.h"

namespace tavrel::user_library::internals {
namespace {

using backend_apis::testing_support::BackendApiTest;
using backend_apis::testing_support::thrownMessage;
using fundamentals::GameReleaseKey;
using fundamentals::SupportedPlatform;
using test_support::CannedResponse;

TAVREL_QT_APPLICATION_FOR_TESTS();

TEST(GameReleaseInformationTest, FieldsTravelInTheirFormsAndUnsetOnesAsNull) {
  GameReleaseInformation information(GameReleaseKey("steam_1"));
  EXPECT_FALSE(information.hasAnyInformation());
  information.title.set("Title");
  information.sortingTitle.set("title");
  information.tags.set({"a", "b"});
  information.rating.set(200);
  information.hidden.set(false);
  information.developers.set({"Dev"});
  information.releaseDate.set(std::chrono::sys_seconds(std::chrono::seconds(86400)));
  information.owned.set(true);
  information.subscriptions.set({{"pass"}});
  information.summary.set("ignored");
  information.summary.action = GameReleaseInformation::Action::Unset;
  information.newTags = {"n"};
  EXPECT_TRUE(information.hasAnyInformation());
  EXPECT_EQ(createAddOwnedGameReleaseBody(information, GameInformationSource::Imported).stringify(),
            R"({"developers":{"source":"imported","value":[{"name":"Dev"}]},"hidden":false,"my_rating":200,)"
            R"("my_sorting_title":"title","new_tags":[{"name":"n"}],"owned":true,)"
            R"("release_dates":{"source":"imported","value":[{"date":"1970-01-02T00:00:00Z"}]},)"
            R"("subscriptions":[{"name":"pass"}],"summary":null,"tags":[{"name":"a"},{"name":"b"}],)"
            R"("title":{"source":"imported","value":"Title"}})");

  GameReleaseInformation onlyTag(GameReleaseKey("steam_1"));
  onlyTag.deletedTags = {"x"};
  EXPECT_TRUE(onlyTag.hasAnyInformation());

  GameReleaseInformation broken(GameReleaseKey("steam_1"));
  broken.comment.action = GameReleaseInformation::Action::Set;
  EXPECT_EQ(thrownMessage([&] { createAddOwnedGameReleaseBody(broken, GameInformationSource::Manual); }),
            "Trying to set field 'comment' but the value to set is empty!");
  broken.comment.action = GameReleaseInformation::Action{7};
  EXPECT_EQ(thrownMessage([&] { createAddOwnedGameReleaseBody(broken, GameInformationSource::Manual); }),
            "Unrecognized GameReleaseInformation::Action value: 7");
  EXPECT_EQ(thrownMessage([] { toString(GameInformationSource{5}); }),
            "Unrecognised conversion of the strong enumeration type GameInformationSource(5) to its weak type "
            "mapping.");
}

class TavrelLibraryApiTest : public BackendApiTest {
protected:
  TavrelLibraryApi api_{*manager_, abort_};

  static GameReleaseInformation ownedInformation(const std::string& key) {
    GameReleaseInformation information{GameReleaseKey(key)};
    information.owned.set(true);
    return information;
  }
};

TEST_F(TavrelLibraryApiTest, AddsPostOneBodyPerReleaseAndFailuresNameThePlatform) {
  const std::string path = "/users/7/platforms/xboxone/external_releases";
  backend_.route("POST", path, CannedResponse{.status = 201});
  const std::vector informations{ownedInformation("xboxone_1"), ownedInformation("xboxone_2")};
  run([&] { api_.add(SupportedPlatform("xboxone"), informations); });
  EXPECT_EQ(onlyRequest(path).body, R"([{"data":{"owned":true},"external_id":"1"},)"
                                    R"({"data":{"owned":true},"external_id":"2"}])");

  backend_.clearRequests();
  backend_.route("POST", path, CannedResponse{.status = 400});
  const auto message = thrownMessage([&] { run([&] { api_.add(SupportedPlatform("xboxone"), informations[0]); }); });
  EXPECT_NE(message.find("Failed batch-adding releases for platform 'xboxone' in Tavrel Library:"), std::string::npos)
      << message;
}

TEST_F(TavrelLibraryApiTest, UpdatesSendOneRequestForOneOrSeveralKeysAndOnly204Succeeds) {
  const std::string single = "/users/7/platforms/steam/external_releases/1";
  backend_.route("PUT", single, CannedResponse{.status = 204});
  backend_.route("PUT", "/users/7/external_releases", CannedResponse{.status = 200});
  GameReleaseInformation information(GameReleaseKey("steam_1"));
  information.hidden.set(true);
  run([&] { api_.update(information, GameInformationSource::Manual); });
  EXPECT_EQ(onlyRequest(single).body, R"({"hidden":true})");

  const std::vector keys{GameReleaseKey("steam_1"), GameReleaseKey("xboxone_2")};
  const auto message = thrownMessage(
      [&] { run([&] { api_.update(keys, information, GameInformationSource::Imported, api_.lockForWriting()); }); });
  EXPECT_NE(message.find("Failed updating 2 release(s) ('steam_1', 'xboxone_2') in Tavrel Library."), std::string::npos)
      << message;
  EXPECT_EQ(onlyRequest("/users/7/external_releases").body,
            R"({"data":{"hidden":true},"release_per_platform_ids":[{"external_id":"1","platform_id":"steam"},)"
            R"({"external_id":"2","platform_id":"xboxone"}]})");
}

TEST_F(TavrelLibraryApiTest, AProductIdStaysOnePathSegmentWhateverItHolds) {
  // No route answers it: only the request as it went out matters here.
  thrownMessage([&] { run([&] { api_.remove(GameReleaseKey(SupportedPlatform("steam"), "a/b?c#d")); }); });
  ASSERT_TRUE(backend_.waitForRequests(1, std::chrono::seconds(5)));
  const auto request = backend_.requests().at(0);
  EXPECT_EQ(request.uri, "/users/7/platforms/steam/external_releases/a%2Fb%3Fc%23d");
  EXPECT_TRUE(request.query.empty());
  EXPECT_EQ(libraryPathSegment("x..y"), "x..y");

  // The HTTP stack normalises dot segments, so those ids are refused before anything is sent.
  backend_.clearRequests();
  for (const std::string id : {"..", "."}) {
    EXPECT_EQ(thrownMessage([&] { run([&] { api_.remove(GameReleaseKey(SupportedPlatform("steam"), id)); }); }),
              fmt::format("'{}' cannot be sent as a Tavrel Library path segment.", id));
  }
  EXPECT_TRUE(backend_.requests().empty());
}

TEST_F(TavrelLibraryApiTest, TheLibraryIsReadOverAllPagesAndOneReleaseAlwaysFromTheService) {
  backend_.route("GET", "/users/7/releases", [](const test_support::RecordedRequest& request) {
    if (request.query.find("page_token=next") != std::string::npos) {
      return CannedResponse{.body = R"({"items":[{"platform_id":"xboxone","external_id":"2","owned":false,)"
                                    R"("subscriptions":[{"name":"pass"}],"date_created":"2024-01-01T00:00:00Z"}]})"};
    }
    return CannedResponse{.body = R"({"items":[{"platform_id":"steam","external_id":"1","owned_since":100}],)"
                                  R"("next_page_token":"next"})"};
  });
  const auto releases = run([&] { return api_.fetchLibraryReleases(); });
  ASSERT_EQ(releases.size(), 2u);
  EXPECT_EQ(releases[0].gameReleaseKey, GameReleaseKey("steam_1"));
  EXPECT_FALSE(releases[0].isOwned.has_value());
  EXPECT_EQ(releases[0].ownedSince, std::chrono::sys_seconds(std::chrono::seconds(100)));
  EXPECT_EQ(releases[1].isOwned, false);
  EXPECT_EQ(releases[1].subscriptions, (std::set<external_platforms_fundamentals::SubscriptionName>{{"pass"}}));
  EXPECT_EQ(releases[1].dateCreated, std::chrono::sys_seconds(std::chrono::seconds(1704067200)));

  const std::string one = "/users/7/platforms/steam/external_releases/1";
  backend_.route("GET", one, CannedResponse{.status = 404});
  EXPECT_FALSE(run([&] { return api_.fetchRelease(GameReleaseKey("steam_1")); }).has_value());
  backend_.route("GET", one, CannedResponse{.body = R"({"platform_id":"steam","external_id":"1","owned":true})"});
  const auto bought = run([&] { return api_.fetchRelease(GameReleaseKey("steam_1")); });
  ASSERT_TRUE(bought.has_value());
  EXPECT_EQ(bought->isOwned, true);
}

TEST_F(TavrelLibraryApiTest, TheWriteLockMayBeReleasedOnAnotherThreadAndHoldsOffOtherWriters) {
  std::optional<TavrelLibraryWriteLock> hold(api_.lockForWriting());
  std::atomic<bool> secondTook{false};
  auto second = std::async(std::launch::async, [&] {
    auto other = api_.lockForWriting();
    secondTook = true;
  });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_FALSE(secondTook);
  std::thread([&] { hold.reset(); }).join();
  EXPECT_EQ(second.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(secondTook);
}

TEST_F(TavrelLibraryApiTest, AWaitForTheWriteLockEndsWithTheAbortSignalAndWritesNothing) {
  auto hold = api_.lockForWriting();
  auto waiting = std::async(std::launch::async, [&] {
    api_.remove(GameReleaseKey("steam_1"));
    return api_.lockForWriting().ownsLock();
  });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  EXPECT_TRUE(hold.ownsLock());
  EXPECT_EQ(backend_.requestCount(), 0u);
}

TEST_F(TavrelLibraryApiTest, ImagesAreDeletedForOneOrSeveralReleasesAndOnly204Succeeds) {
  const std::string single = "/users/7/platforms/steam/external_releases/1/vertical_cover";
  backend_.route("DELETE", single, CannedResponse{.status = 204});
  backend_.route("DELETE", "/users/7/external_releases_images/background", CannedResponse{.status = 500});
  run([&] { api_.deleteImage(GameReleaseKey("steam_1"), OverridableImage::VerticalCover); });
  EXPECT_EQ(onlyRequest(single).method, "DELETE");

  const auto message = thrownMessage([&] {
    run([&] {
      api_.deleteImages({GameReleaseKey("steam_1"), GameReleaseKey("epic_2")}, OverridableImage::Background);
    });
  });
  EXPECT_NE(message.find("Failed deleting release 'steam_1', 'epic_2' background from Tavrel Library."),
            std::string::npos)
      << message;
  EXPECT_EQ(backend_.requests("/users/7/external_releases_images/background").front().body,
            R"({"release_per_platform_ids":[{"external_id":"1","platform_id":"steam"},)"
            R"({"external_id":"2","platform_id":"epic"}]})");
  EXPECT_EQ(fundamentals::enum_traits::formatName(OverridableImage::SquareIcon), "SquareIcon");
}

class FixedSystemClock : public fundamentals::SystemClock {
public:
  explicit FixedSystemClock(std::int64_t seconds) : now_(std::chrono::seconds(seconds)) {}
  time_point now() const override { return now_; }

private:
  time_point now_;
};

TEST_F(TavrelLibraryApiTest, UpdatedReleasesAreAskedOnTheServicesGridWithinFiveDays) {
  constexpr std::int64_t now = 1'000'000'800;  // on the grid
  const FixedSystemClock clock(now);
  UpdatedReleasesFetcher fetcher(clock, *manager_, abort_);
  const auto at = [](std::int64_t seconds) { return std::chrono::sys_seconds(std::chrono::seconds(seconds)); };
  const std::int64_t minimum = now - 432000;  // 999568800, on the grid too
  const std::vector<std::pair<std::int64_t, std::int64_t>> asked{
      {now - 10, now - 1200}, {now, now}, {minimum, minimum}, {minimum + 1199, minimum}};
  for (const auto& [since, expected] : asked) EXPECT_EQ(fetcher.requestTimePoint(at(since)), at(expected)) << since;
  const FixedSystemClock offGrid(now + 100);  // the oldest allowed time is 100 s past a grid step
  EXPECT_EQ(UpdatedReleasesFetcher(offGrid, *manager_, abort_).requestTimePoint(at(minimum + 150)), at(minimum + 1200));
  EXPECT_EQ(thrownMessage([&] { fetcher.fetchAllSince(at(minimum - 1)); }),
            "Passed updated since time point '999568799' is smaller than the minimum '999568800'.");

  backend_.routePages("GET", "/updated_releases",
                      {R"([{"platform_id":"steam","external_id":"1"},{"platform_id":"zarn","external_id":"2"}])",
                       R"([{"platform_id":"steam","external_id":"1"}])"});
  const auto keys = run([&] { return fetcher.fetchAllSince(at(now - 5000)); });
  EXPECT_EQ(keys, (std::set<GameReleaseKey>{GameReleaseKey("steam_1"), GameReleaseKey("zarn_2")}));
  EXPECT_EQ(backend_.requests("/updated_releases").front().query, "updated_since=999994800");
}

}  // namespace
}  // namespace tavrel::user_library::internals
