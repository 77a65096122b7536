#include "website_data/product_images_manager.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/message_queues.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"
#include "website_data/tests/product_database_fixture.h"
#include "website_data/web_cache_downloader.h"
#include "website_data/web_cache_records.h"

namespace tavrel::website_data {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using communication::GameDataChangedEvent;
using communication::MessageQueueId;
using communication::MessageQueuesRegistry;
using fundamentals::GameReleaseKey;
using fundamentals::ProductId;
using product_storage::tavrel_db::TavrelDb;
using ::testing::HasSubstr;

[[maybe_unused]] const bool imagesManagerLogging = test_support::startTestLoggerBeforeTests({});

const GameReleaseKey managedRelease{ProductId("1000000003")};
constexpr std::uint64_t managedUser = 42;

class RecordingDownloader : public WebCacheDownloaderInterface {
public:
  struct Call {
    std::uint64_t userId;
    GameReleaseKey key;
    ResourceUrls resources;
    fundamentals::Optional<std::string> path;
  };
  explicit RecordingDownloader(std::string root) : root_(std::move(root)) {}
  void requestUserDataResources(const UserData&) override {}
  void requestProductResources(std::uint64_t userId, const GameReleaseKey& key, const ResourceUrls& resources,
                               const fundamentals::Optional<std::string>& path) override {
    calls.push_back({userId, key, resources, path});
  }
  const std::string& webCacheRootPath() const override { return root_; }

  std::vector<Call> calls;

private:
  std::string root_;
};

class ProductImagesManagerTest : public testing_support::ProductDatabaseTest {
protected:
  void SetUp() override {
    ProductDatabaseTest::SetUp();
    db_ = std::make_unique<TavrelDb>("images manager test");
    queue_ = MessageQueuesRegistry::Instance().registerQueue<GameDataChangedEvent>(MessageQueueId::GameDataChanged);
  }
  void TearDown() override {
    executor_.shutdown();
    MessageQueuesRegistry::Instance().unregisterQueue(MessageQueueId::GameDataChanged);
    db_.reset();
    fs::remove_all(root_);
    ProductDatabaseTest::TearDown();
  }

  // Runs the executor's consumers until its operations are done.
  void finishOperations() {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!executor_.empty() && std::chrono::steady_clock::now() < deadline) executor_.runConsumers(10ms);
    EXPECT_TRUE(executor_.empty());
  }

  const std::string root_ = (test_support::temporaryRoot() / "ImagesCache").string();
  RecordingDownloader downloader_{root_};
  scheduling::OperationExecutor executor_{"images test", 2};
  ProductImagesManager manager_{downloader_, executor_};
  std::unique_ptr<TavrelDb> db_;
  std::shared_ptr<fundamentals::ConcurrentQueue<GameDataChangedEvent>> queue_;
};

TEST_F(ProductImagesManagerTest, CachedFetchAndDelete) {
  auto& session = db_->session();
  EXPECT_FALSE(manager_.cached(session, managedUser, managedRelease));
  storeEmptyWebCache(session, managedRelease, managedUser);
  EXPECT_EQ(manager_.cached(session, managedUser, managedRelease), ImageUrls{});
  session << WebCacheResource(managedRelease, "image/logo", "logo.png", managedUser);
  const auto folder = webCachePathForProduct(root_, managedUser, managedRelease);
  EXPECT_EQ(manager_.cached(session, managedUser, managedRelease),
            (ImageUrls{{"image/logo", "file://" + folder + "/logo.png"}}));

  manager_.fetchAndSerialize(managedUser, managedRelease, {{"image/logo", "https://img/logo.png"}});
  ASSERT_EQ(downloader_.calls.size(), 1u);
  EXPECT_EQ(downloader_.calls[0].key, managedRelease);
  EXPECT_EQ(downloader_.calls[0].resources, (ResourceUrls{{"image/logo", "https://img/logo.png"}}));
  EXPECT_FALSE(downloader_.calls[0].path);
  EXPECT_EQ(manager_.webCacheRootPath(), root_);

  fs::create_directories(folder);
  test_support::writeTextFile(fs::path(folder) / "logo.png", "logo");
  manager_.deleteCached(session, managedUser, managedRelease);
  EXPECT_FALSE(manager_.cached(session, managedUser, managedRelease));
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ProductImagesManagerTest, VerificationReportsTheFirstProblemOnly) {
  fs::create_directories(root_);
  const auto good = fs::path(root_) / "good.png";
  const auto empty = fs::path(root_) / "empty.png";
  test_support::writeTextFile(good, "image");
  test_support::writeTextFile(empty, "");

  manager_.verifyCacheIntegrity(managedRelease, {});
  EXPECT_TRUE(executor_.empty());

  test_support::LogCapture log;
  manager_.verifyCacheIntegrity(managedRelease, {{"image/a", "file://" + good.string()}, {"image/b", good.string()}});
  finishOperations();
  EXPECT_FALSE(queue_->tryPop(0ms));
  EXPECT_THAT(log.lines(), HasSubstr("Finished web-cache verification of 'zarn_1000000003'."));

  const auto missingA = (fs::path(root_) / "missing-a.png").string();
  const auto missingB = (fs::path(root_) / "missing-b.png").string();
  test_support::LogCapture problems;
  manager_.verifyCacheIntegrity(managedRelease,
                                {{"image/a", good.string()}, {"image/b", missingA}, {"image/c", missingB}});
  finishOperations();
  const auto event = queue_->tryPop(1s);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->keys, std::set<GameReleaseKey>{managedRelease});
  EXPECT_FALSE(queue_->tryPop(0ms));
  const auto lines = problems.lines();
  EXPECT_THAT(lines, HasSubstr("File '" + missingA + "' is missing."));
  EXPECT_THAT(lines, ::testing::Not(HasSubstr(missingB)));
  EXPECT_THAT(lines, HasSubstr("Web cache verification found problems for 'zarn_1000000003'. Triggering fetch."));

  test_support::LogCapture emptyLog;
  manager_.verifyCacheIntegrity(managedRelease, {{"image/a", "file://" + empty.string()}});
  finishOperations();
  EXPECT_TRUE(queue_->tryPop(1s));
  EXPECT_THAT(emptyLog.lines(), HasSubstr("File 'file://" + empty.string() + "' is empty."));
}

}  // namespace
}  // namespace tavrel::website_data
