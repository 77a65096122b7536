#include "user_library/activity_feed_api.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "fundamentals/abort_signal.h"
#include "games_db_data/release_properties.h"
#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::user_library {
namespace {

using backend_apis::testing_support::BackendApiTest;
using fundamentals::GameReleaseKey;
using Reason = ActivityFeedResponse::Reason;
using product_storage::tavrel_db::TavrelDb;
using test_support::CannedResponse;

TAVREL_QT_APPLICATION_FOR_TESTS();

class ActivityFeedApiFixture : public BackendApiTest {
protected:
  ActivityFeedApiFixture() {
    removeFeedDatabase();
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    TavrelDb db("test");
    db.session() << games_db_data::OriginalGameLink(linked_, games_db_data::GameId("g1"));
  }
  ~ActivityFeedApiFixture() override { removeFeedDatabase(); }

  static void removeFeedDatabase() {
    const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  }

  ActivityFeedResponse retrieve(const GameReleaseKey& key, const fundamentals::Optional<std::string>& lastPostId) {
    return run([&] {
      TavrelDb db("RetrieveActivityFeedAction");
      return ActivityFeedApi(abort_, *manager_, db.session()).retrieveActivityFeed(key, lastPostId);
    });
  }

  const GameReleaseKey linked_{"steam_730"};
  const std::string feedPath_ = "/api/v1/activities/users/7/games/g1";
};

TEST_F(ActivityFeedApiFixture, AnswersCarryTheBodyOnlyOnSuccessAndTheStatusWhenOneCame) {
  struct Case {
    CannedResponse response;
    Reason reason;
    fundamentals::Optional<std::int32_t> status;
    fundamentals::Optional<std::string> content;
  };
  const std::vector<Case> cases{
      {{.body = R"({"items":[1]})"}, Reason::Success, 200, std::string(R"({"items":[1]})")},
      {{.body = ""}, Reason::Success, 200, std::string()},
      {{.status = 404, .body = "missing"}, Reason::Unknown, 404, fundamentals::nullopt},
      {{.status = 500}, Reason::Unknown, 500, fundamentals::nullopt},
  };
  for (const auto& entry : cases) {
    backend_.route("GET", feedPath_, entry.response);
    const auto answer = retrieve(linked_, fundamentals::nullopt);
    EXPECT_EQ(entry.reason, answer.reason) << entry.response.status;
    EXPECT_EQ(linked_, answer.key);
    EXPECT_EQ(entry.status, answer.responseCode) << entry.response.status;
    EXPECT_EQ(entry.content, answer.content) << entry.response.status;
  }
}

TEST_F(ActivityFeedApiFixture, TheLastPostIdIsSentAsAfterEvenWhenEmpty) {
  backend_.route("GET", feedPath_, CannedResponse{.body = "[]"});
  retrieve(linked_, fundamentals::nullopt);
  EXPECT_EQ("", onlyRequest(feedPath_).query);
  backend_.clearRequests();
  retrieve(linked_, std::string("p9"));
  EXPECT_EQ("after=p9", onlyRequest(feedPath_).query);
  backend_.clearRequests();
  retrieve(linked_, std::string());
  EXPECT_EQ("after", onlyRequest(feedPath_).query);
}

TEST_F(ActivityFeedApiFixture, AGenericReleaseIsItsOwnGameAndAnAbortSendsNothing) {
  backend_.route("GET", "/api/v1/activities/users/7/games/555", CannedResponse{.body = "[]"});
  EXPECT_EQ(Reason::Success, retrieve(GameReleaseKey("generic_555"), fundamentals::nullopt).reason);

  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  backend_.clearRequests();
  const auto answer = retrieve(linked_, fundamentals::nullopt);
  EXPECT_EQ(Reason::Aborted, answer.reason);
  EXPECT_FALSE(answer.responseCode);
  EXPECT_TRUE(backend_.requests(feedPath_).empty());
}

}  // namespace
}  // namespace tavrel::user_library
