#include "user_library/library_metadata_manager.h"

#include <filesystem>

#include <Poco/Data/Statement.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "http/http_status_code.h"
#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"

namespace tavrel::user_library {
namespace {

using backend_apis::testing_support::testUserId;
using fundamentals::GameReleaseKey;
using fundamentals::nullopt;
using product_storage::tavrel_db::TavrelDb;
using test_support::CannedResponse;
using Edits = EditTagsAction::Edits;
using Changes = std::map<std::string, fundamentals::Optional<std::string>>;

TAVREL_QT_APPLICATION_FOR_TESTS();

TEST(TagChangesTest, TheFirstEditOfATagDecidesAndLaterRenamesRedirectEarlierOnes) {
  const struct {
    Edits edits;
    Changes changes;
  } cases[] = {
      {{{"A", "B"}, {"A", nullopt}}, {{"A", "B"}}},     {{{"A", "B"}, {"B", "C"}}, {{"A", "C"}, {"B", "C"}}},
      {{{"A", "B"}, {"B", "A"}}, {{"B", "A"}}},         {{{"A", "A"}}, {}},
      {{{"B", nullopt}, {"B", "C"}}, {{"B", nullopt}}}, {{}, {}},
  };
  for (const auto& each : cases) EXPECT_EQ(prepareTagChanges(each.edits), each.changes);
  EXPECT_EQ(toLibraryMetadataUpdateErrorType(http::HttpStatusCode{500}), LibraryMetadataUpdateError::Type::Unknown);
  EXPECT_EQ(toLibraryMetadataUpdateErrorType(http::HttpStatusCode{200}),
            LibraryMetadataUpdateError::Type::PartialFailure);
  EXPECT_THROW(toString(LibraryMetadataUpdateError::Type{7}), error_handling::TracedError);
}

class Outcomes : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  void handleAction(const communication::Action& action) override { action.execute(*this); }
  void visit(const EditTagsSucceededAction& action) override {
    lines.push_back(fmt::format("ok {}", action.requestId()));
  }
  void visit(const EditTagsFailedAction& action) override {
    std::vector<std::string> errors;
    for (const auto& error : action.errors()) errors.push_back(fmt::format("{}x{}", error.code, error.releases.size()));
    lines.push_back(fmt::format("failed {} [{}]", action.requestId(), fmt::join(errors, ",")));
  }
  std::vector<std::string> lines;
};

class LibraryMetadataManagerTest : public backend_apis::testing_support::BackendApiTest {
protected:
  LibraryMetadataManagerTest() {
    removeDatabase();
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
  }
  ~LibraryMetadataManagerTest() override {
    metadata_.shutdown();
    removeDatabase();
  }
  static void removeDatabase() {
    const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  }
  static void tag(const std::vector<std::string>& keys, const std::set<std::string>& tags,
                  std::uint64_t userId = testUserId) {
    TavrelDb db("tags");
    for (const auto& key : keys) db.session() << internals::MyTags(GameReleaseKey(key), userId, tags);
  }
  static internals::MyTagsSet recordsOf(std::uint64_t userId, const std::set<std::string>& tags) {
    TavrelDb db("read tags");
    return internals::allTagsFor(db.session(), userId, tags);
  }
  void edit(std::int64_t requestId, Edits edits) {
    publisher_.publishAction<EditTagsAction>(requestId, std::move(edits));
    ASSERT_TRUE(http::testing_support::processEventsUntil(
        [&] {
          communication::ClientMonitorRegistry::Instance().serviceCalls();
          metadata_.processData();
          return !outcomes_.lines.empty();
        },
        std::chrono::seconds(60)));
  }

  LibraryMetadataManager metadata_{*manager_};
  Outcomes outcomes_;
  communication::ActionPublisher publisher_;
};

TEST_F(LibraryMetadataManagerTest, ARenameSendsEachReleaseOnlyWhatItLacks) {
  backend_.route("PUT", "/users/7/platforms/steam/external_releases/*", CannedResponse{.status = 204});
  tag({"steam_1"}, {"A", "B"});
  tag({"steam_2"}, {"A"});
  tag({"steam_3"}, {"C"});
  edit(5, {{"A", "B"}});
  EXPECT_THAT(outcomes_.lines, testing::ElementsAre("ok 5"));
  EXPECT_EQ(onlyRequest("/users/7/platforms/steam/external_releases/1").body, R"({"deleted_tags":[{"name":"A"}]})");
  EXPECT_EQ(onlyRequest("/users/7/platforms/steam/external_releases/2").body,
            R"({"deleted_tags":[{"name":"A"}],"new_tags":[{"name":"B"}]})");
  EXPECT_EQ(backend_.requestCount(), 2u);
}

TEST_F(LibraryMetadataManagerTest, ReleasesWithTheSameChangeGoInBatchesOfAHundredAndFailedBatchesAreListed) {
  std::vector<std::string> keys;
  for (int index = 0; index < 250; ++index) keys.push_back(fmt::format("steam_{}", index));
  tag(keys, {"X"});
  backend_.route("PUT", "/users/7/external_releases",
                 std::vector<CannedResponse>{{.status = 204}, {.status = 404}, {.status = 204}});
  test_support::LogCapture log;
  edit(6, {{"X", nullopt}});
  EXPECT_THAT(outcomes_.lines, testing::ElementsAre("failed 6 [404x100]"));
  const auto requests = backend_.requests("/users/7/external_releases");
  ASSERT_EQ(requests.size(), 3u);
  std::vector<std::size_t> sizes;
  for (const auto& request : requests) {
    const auto body = Poco::JSON::Parser().parse(request.body).extract<Poco::JSON::Object::Ptr>();
    sizes.push_back(body->getArray("release_per_platform_ids")->size());
  }
  EXPECT_THAT(sizes, testing::ElementsAre(100u, 100u, 50u));
  EXPECT_THAT(log.lines(), testing::HasSubstr("Batch-sending tags for releases [steam_"));
}

TEST_F(LibraryMetadataManagerTest, NoEditsSucceedWithoutRequestsAndAFailedReadFailsWithNoErrors) {
  tag({"steam_1"}, {"A"});
  edit(8, {});
  EXPECT_THAT(outcomes_.lines, testing::ElementsAre("ok 8"));
  {
    TavrelDb db("break tags");
    sql_fundamentals::WriteStatement(db.session()) << "DROP TABLE UserReleaseTags;", Poco::Data::Keywords::now;
  }
  outcomes_.lines.clear();
  edit(9, {{"A", nullopt}});
  EXPECT_THAT(outcomes_.lines, testing::ElementsAre("failed 9 []"));
  EXPECT_EQ(backend_.requestCount(), 0u);
}

TEST_F(LibraryMetadataManagerTest, ReleasesWhoseRecordBelongsToAnotherUserAreReportedUnknownAndNotSent) {
  backend_.route("PUT", "/users/7/platforms/steam/external_releases/*", CannedResponse{.status = 204});
  tag({"steam_1"}, {"A"});
  tag({"steam_2", "steam_3"}, {"A"}, testUserId + 1);
  using Error = LibraryMetadataUpdateError;
  const Error unknown{Error::Type::Unknown, {GameReleaseKey("steam_2"), GameReleaseKey("steam_3")}};
  LibraryMetadataUploader uploader(*manager_);

  // Read before the user changed: some records are the previous user's.
  auto mixed = recordsOf(testUserId, {"A"});
  mixed.merge(recordsOf(testUserId + 1, {"A"}));
  EXPECT_THAT(run([&] { return uploader.editTags(abort_, mixed, {{"A", "B"}}); }), testing::ElementsAre(unknown));
  EXPECT_EQ(onlyRequest("/users/7/platforms/steam/external_releases/1").body,
            R"({"deleted_tags":[{"name":"A"}],"new_tags":[{"name":"B"}]})");
  EXPECT_EQ(backend_.requestCount(), 1u);

  const auto others = recordsOf(testUserId + 1, {"A"});
  EXPECT_THAT(run([&] { return uploader.editTags(abort_, others, {{"A", nullopt}}); }), testing::ElementsAre(unknown));
  EXPECT_EQ(backend_.requestCount(), 1u);
}

}  // namespace
}  // namespace tavrel::user_library
