#include "user_library/achievements_upload_controller.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "product_storage/tavrel_db.h"
#include "user_library/tests/achievements_test_support.h"

namespace tavrel::user_library::internals {
namespace {

using client_base::Achievement;
using fundamentals::GameReleaseKey;
using fundamentals::language::Language;
using product_storage::tavrel_db::TavrelDb;
using testing_support::backendDefinition;
using testing_support::cachedRecord;
using testing_support::reportedUnlock;
using testing_support::reportedUnlockTime;
using Batch = std::vector<std::pair<std::string, std::int64_t>>;

TAVREL_QT_APPLICATION_FOR_TESTS();

const GameReleaseKey uploadedGame("steam_730");

class AchievementsUploadControllerTest : public testing_support::AchievementsBackendTest {
protected:
  void upload(const GameReleaseKey& key, const std::vector<Achievement>& reported,
              const Language& language = Language("en-US")) {
    run([&] {
      TavrelDb db("Uploading test achievements");
      AchievementsUploadController(db.session(), *manager_, abort_, key,
                                   LanguageProvider([language] { return language; }))
          .upload(reported);
    });
  }
};

TEST_F(AchievementsUploadControllerTest, SendsOnlyUnlocksTheBackendKnowsAndTheRecordsDoNotShowYet) {
  storeRecords(uploadedGame, {cachedRecord("CachedUnlocked", 1600000000, english_),
                              cachedRecord("CachedLocked", fundamentals::nullopt, english_)});
  serveRelease(uploadedGame, {backendDefinition("CachedLocked"), backendDefinition("New"), backendDefinition("NoTime"),
                              backendDefinition("Twice")});
  const std::vector<Achievement> reported{
      reportedUnlock("CachedUnlocked"), reportedUnlock("Unknown"),      reportedUnlock("New"),
      reportedUnlock("NoTime", false),  reportedUnlock("CachedLocked"), reportedUnlock("Twice"),
      reportedUnlock("Twice")};
  upload(uploadedGame, reported);

  EXPECT_EQ(
      uploads(uploadedGame),
      (std::vector<Batch>{
          {{"b-New", reportedUnlockTime}, {"b-CachedLocked", reportedUnlockTime}, {"b-Twice", reportedUnlockTime}},
      }));
  EXPECT_EQ(backend_.requests(listingPath(uploadedGame)).size(), 1u) << "the listing is read once per run";
  EXPECT_EQ(rowsIn("Achievements"), 5) << "the listing is cached next to the records";
  EXPECT_EQ(storedState(uploadedGame, "New"), std::make_pair(false, std::int64_t(-1)));
}

TEST_F(AchievementsUploadControllerTest, LocalMatchesNeedNoListingAndNothingLeftSendsNothing) {
  storeRecords(uploadedGame, {cachedRecord("A", 1600000000, english_)});
  serveRelease(uploadedGame, {backendDefinition("A")});
  upload(uploadedGame, {reportedUnlock("A")});
  EXPECT_EQ(backend_.requestCount(), 0u);

  const GameReleaseKey generic("generic_5");
  serveRelease(generic, {backendDefinition("A")});
  upload(generic, {reportedUnlock("A")});
  EXPECT_EQ(backend_.requests(listingPath(generic)).size(), 1u);
  EXPECT_TRUE(backend_.requests(uploadPath(generic)).empty()) << "releases added by hand are never uploaded";
}

// 1501 unlocks: one full batch and one of the last unlock, in the reported order.
TEST_F(AchievementsUploadControllerTest, UploadsGoOutInBatchesOf1500AtMost) {
  const GameReleaseKey key("steam_1501");
  std::vector<std::string> definitions;
  std::vector<Achievement> reported;
  for (int index = 0; index < 1501; ++index) {
    definitions.push_back(backendDefinition("A" + std::to_string(index)));
    reported.push_back(reportedUnlock("A" + std::to_string(index)));
  }
  serveRelease(key, definitions);
  upload(key, reported);
  const auto batches = uploads(key);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].size(), 1500u);
  EXPECT_EQ(batches[0].front().first, "b-A0");
  EXPECT_EQ(batches[1], (Batch{{"b-A1500", reportedUnlockTime}}));
}

// After a change of the client language the records hold no texts in the new language, so the
// listing is cached again; the unlock the records already hold must survive that.
TEST_F(AchievementsUploadControllerTest, CachingTheListingKeepsStoredUnlocks) {
  storeRecords(uploadedGame, {cachedRecord("A", 1600000000, english_)});
  serveRelease(uploadedGame, {backendDefinition("A", "de-DE"), backendDefinition("B", "de-DE")});
  upload(uploadedGame, {reportedUnlock("B")}, Language("de-DE"));
  EXPECT_EQ(storedState(uploadedGame, "A"), std::make_pair(true, std::int64_t(1600000000)));
  EXPECT_EQ(storedState(uploadedGame, "B"), std::make_pair(false, std::int64_t(-1)));
  EXPECT_EQ(rowsIn("LocalizedAchievements"), 3);
}

TEST_F(AchievementsUploadControllerTest, AFailedUploadLeavesTheRun) {
  serveRelease(uploadedGame, {backendDefinition("A")});
  backend_.route("POST", uploadPath(uploadedGame), test_support::CannedResponse{.status = 500, .body = "down"});
  EXPECT_THROW(upload(uploadedGame, {reportedUnlock("A")}), error_handling::TracedError);
}

}  // namespace
}  // namespace tavrel::user_library::internals
