#include "user_library/library_release_synchronizer.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "external_platforms/import_actions.h"
#include "fundamentals/pause_signal.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "scheduling/sub_system_controller.h"
#include "sql_fundamentals/library_release.h"
#include "tests/support/log_capture.h"

namespace tavrel::user_library {
namespace {

using fundamentals::GameReleaseKey;
using product_storage::tavrel_db::TavrelDb;

class LibraryReleaseSynchronizerTest : public testing::Test {
protected:
  LibraryReleaseSynchronizerTest() {
    removeDatabase();
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
  }
  ~LibraryReleaseSynchronizerTest() override {
    executor_.shutdown();
    removeDatabase();
  }
  static void removeDatabase() {
    const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  }
  static std::vector<std::string> releasesOf(std::uint64_t userId) {
    TavrelDb db("releases");
    std::vector<std::string> keys;
    for (const auto& release : sql_fundamentals::allLibraryReleasesFor(db.session(), userId))
      keys.push_back(release.key().str());
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  void runOperations() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!executor_.empty() && std::chrono::steady_clock::now() < deadline)
      executor_.runConsumers(std::chrono::milliseconds(20));
    ASSERT_TRUE(executor_.empty());
  }

  fundamentals::PauseSignal pause_;
  scheduling::SubSystemController controller_{pause_};
  scheduling::OperationExecutor executor_{"prune test", 2};
  LibraryReleaseSynchronizer synchronizer_{executor_, controller_};
  communication::ActionPublisher publisher_;
};

TEST_F(LibraryReleaseSynchronizerTest, APruneForgetsOnlyThatUsersReleasesOfThePlatform) {
  {
    TavrelDb db("seed");
    sql_fundamentals::storeLibraryReleases(db.session(), 7, {GameReleaseKey("nwii_1"), GameReleaseKey("nwiiu_2")});
    sql_fundamentals::storeLibraryReleases(db.session(), 8, {GameReleaseKey("nwii_1")});
  }
  test_support::LogCapture log;
  publisher_.publishAction<external_platforms::PruneLibraryReleasesAction>(fundamentals::SupportedPlatform("nwii"), 7);
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  runOperations();
  EXPECT_EQ(releasesOf(7), std::vector<std::string>{"nwiiu_2"});
  EXPECT_EQ(releasesOf(8), std::vector<std::string>{"nwii_1"});
  EXPECT_THAT(log.lines(), testing::HasSubstr("Completed pruning 'nwii' library releases for user 7"));
}

}  // namespace
}  // namespace tavrel::user_library
