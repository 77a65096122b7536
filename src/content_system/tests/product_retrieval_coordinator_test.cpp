#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <Poco/JSON/Object.h>

#include "communication/message_queues.h"
#include "content_system/build_selection.h"
#include "content_system/product_retrieval.h"
#include "content_system/product_retrieval_coordinator.h"
#include "content_system/repository_manifest.h"
#include "content_system/tests/retrieval_backend.h"
#include "content_system/tests/retrieval_test_files.h"
#include "content_system_base/advanced_access_retriever.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"
#include "tests/support/temporary_root.h"
#include "tests/support/thrown_message.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::content_system::internals {
namespace {

using fundamentals::nullopt;
using fundamentals::language::Language;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::pid;
using testing_support::RetrievalBackend;

// Whether a thread of this process carries the name (as the kernel keeps it, 15 characters).
bool threadNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    std::getline(comm, text);
    if (text == name.substr(0, 15)) return true;
  }
  return false;
}

class ProductRetrievalCoordinatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    reports_ = communication::MessageQueuesRegistry::Instance().registerQueue<Poco::JSON::Object>(
        communication::MessageQueueId::CdnMetricData);
  }
  void TearDown() override {
    communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::CdnMetricData);
  }

  // Build 7 of product 1: three files in one English depot.
  void serveBuild() {
    const auto depot = server_.publishDownloadableDepot(
        "1", {{"bin/game", "game code"}, {"data/a.pak", "first data"}, {"data/b.pak", "second data"}});
    const auto manifest = server_.publishManifest(
        R"({"baseProductId": "1", "installDirectory": "Game", "products": [{"productId": "1", "name": "Game"}],
            "depots": [)" +
        RetrievalBackend::productDepot("1", depot, R"(["en-US"])") + "]}");
    server_.serveBuilds("1", {server_.build(7, manifest)});
  }

  ProductRetrievalResult retrieve(BuildSelectionStrategy strategy, bool skipDiff, const ProductContents& installed,
                                  const std::string& installation = "",
                                  DownloadOrderRandomization order = DownloadOrderRandomization::Disabled) {
    return http::testing_support::runOffMainThread([&] {
      ProductRetrievalCoordinator coordinator(abort_, pause_, server_.manager(), skipDiff);
      QObject::connect(&coordinator, &ProductRetrievalCoordinator::progressEvent,
                       [this](const ProgressUpdate& update) { phases_.push_back(update.phase); });
      return coordinator.retrieve(pid("1"), strategy, Language("en-US"), {}, downloads_.string(), installation, nullopt,
                                  nullopt, nullopt, installed, repository_, order, access_);
    });
  }

  Poco::JSON::Object::Ptr report(const std::string& key) {
    auto next = reports_->tryPop();
    if (!next) return nullptr;
    return next->getObject(key);
  }

  RetrievalBackend server_;
  testing_support::NoAdvancedAccess access_;
  RepositoryManifest repository_{pid("1")};
  test_support::TemporaryFolder downloads_;
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
  std::vector<scheduling::ProductOperationPhase> phases_;
  std::shared_ptr<fundamentals::ConcurrentQueue<Poco::JSON::Object>> reports_;
};

TEST_F(ProductRetrievalCoordinatorTest, InstallDownloadsTheBuildInManifestOrderAndReportsSuccess) {
  serveBuild();
  const ProductContents nothing(pid("1"), 0, 2, nullopt);
  const auto result = retrieve(BuildSelectionStrategy::Installation, true, nothing);
  EXPECT_EQ(7u, result.targetContents.buildId());
  EXPECT_THAT(testing_support::installPaths(result.contentsToDownload.baseFiles()),
              ElementsAre("bin/game", "data/a.pak", "data/b.pak"));
  EXPECT_EQ("second data", testing_support::downloadedFile(downloads_.string(), "data/b.pak"));
  EXPECT_TRUE(result.dependencyDepots.empty());
  ASSERT_FALSE(phases_.empty());
  EXPECT_EQ(scheduling::ProductOperationPhase::GettingFileList, phases_.front());
  EXPECT_TRUE(server_.backend().requests("/products/1/patches").empty());
  EXPECT_FALSE(threadNamed("CDN metrics checks"));

  auto next = reports_->tryPop();
  ASSERT_TRUE(next);
  EXPECT_EQ("install", next->getValue<std::string>("download_type"));
  EXPECT_EQ("succeeded", next->getObject("download_status")->getValue<std::string>("result"));
  EXPECT_EQ("7", next->getObject("target_build")->getValue<std::string>("build_id"));
  EXPECT_FALSE(reports_->tryPop());
}

TEST_F(ProductRetrievalCoordinatorTest, AbortDuringTheDownloadKeepsTheContentsAndReportsAborted) {
  serveBuild();
  const ProductContents nothing(pid("1"), 0, 2, nullopt);
  const auto result = http::testing_support::runOffMainThread([&] {
    ProductRetrievalCoordinator coordinator(abort_, pause_, server_.manager(), true);
    QObject::connect(&coordinator, &ProductRetrievalCoordinator::progressEvent, [this](const ProgressUpdate& update) {
      if (update.phase == scheduling::ProductOperationPhase::DownloadingFiles)
        abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
    });
    return coordinator.retrieve(pid("1"), BuildSelectionStrategy::Installation, Language("en-US"), {},
                                downloads_.string(), "", nullopt, nullopt, nullopt, nothing, repository_,
                                DownloadOrderRandomization::Enabled, access_);
  });
  EXPECT_EQ(3u, result.targetContents.filesCount());
  EXPECT_EQ(3u, result.contentsToDownload.filesCount());
  auto next = reports_->tryPop();
  ASSERT_TRUE(next);
  EXPECT_EQ("aborted", next->getObject("download_status")->getValue<std::string>("result"));
}

TEST_F(ProductRetrievalCoordinatorTest, UpdateAndRepairFetchOnlyWhatDiffersAndAskForPatchesOnlyWhenAllowed) {
  serveBuild();
  server_.backend().route("GET", "/products/1/patches", test_support::CannedResponse{.status = 404});
  const auto installedAt = [](std::uint64_t buildId) {
    ProductContents installed(pid("1"), buildId, 2, std::string("en-US"));
    installed.baseFiles().push_back(
        testing_support::gameFile("bin/game", hashing::md5StringHasher(std::string("game code"))));
    installed.baseFiles().push_back(testing_support::gameFile("data/a.pak", "old"));
    return installed;
  };
  struct Case {
    const char* name;
    BuildSelectionStrategy strategy;
    bool skipDiff;
    std::uint64_t installedBuild;
    std::size_t patchRequests;
  };
  const Case cases[] = {
      {"update", BuildSelectionStrategy::Update, false, 6, 1},
      {"update of an installation without a build", BuildSelectionStrategy::Update, false, 0, 0},
      {"update with patching switched off", BuildSelectionStrategy::Update, true, 6, 0},
      {"repair", BuildSelectionStrategy::Repair, true, 6, 0},
  };
  for (const auto& c : cases) {
    server_.backend().clearRequests();
    const auto result = retrieve(c.strategy, c.skipDiff, installedAt(c.installedBuild), downloads_.string());
    EXPECT_THAT(testing_support::installPaths(result.contentsToDownload.baseFiles()),
                ElementsAre("data/a.pak", "data/b.pak"))
        << c.name;
    EXPECT_EQ(c.patchRequests, server_.backend().requests("/products/1/patches").size()) << c.name;
    auto next = reports_->tryPop();
    ASSERT_TRUE(next) << c.name;
    EXPECT_EQ("update", next->getValue<std::string>("download_type")) << c.name;
    EXPECT_EQ("succeeded", next->getObject("download_status")->getValue<std::string>("result")) << c.name;
  }
}

TEST_F(ProductRetrievalCoordinatorTest, FailuresAreReportedAndRethrownAbortsAreNot) {
  const ProductContents nothing(pid("1"), 0, 2, nullopt);
  server_.backend().route("GET", "/products/1/os/osx/builds", test_support::CannedResponse{.status = 404});
  EXPECT_EQ("Unknown manifest for product 1", test_support::messageOf<build_selection::BuildSelectionError>([&] {
              retrieve(BuildSelectionStrategy::Installation, true, nothing);
            }));
  auto failed = reports_->tryPop();
  ASSERT_TRUE(failed);
  EXPECT_EQ("install", failed->getValue<std::string>("download_type"));
  EXPECT_EQ(0u, failed->getObject("target_build")->size());
  EXPECT_EQ("failed", failed->getObject("download_status")->getValue<std::string>("result"));
  EXPECT_THAT(failed->getObject("download_status")->getValue<std::string>("failure_reason"),
              HasSubstr("Unknown manifest for product 1"));

  // A download that fails after the timer started stops it before the error leaves.
  serveBuild();
  server_.farm().answerSecureLinks("1", {});
  EXPECT_THROW(retrieve(BuildSelectionStrategy::Installation, true, nothing), std::exception);
  EXPECT_FALSE(threadNamed("CDN metrics checks"));
  failed = reports_->tryPop();
  ASSERT_TRUE(failed);
  EXPECT_EQ("failed", failed->getObject("download_status")->getValue<std::string>("result"));

  abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  const auto aborted = retrieve(BuildSelectionStrategy::Installation, true, nothing);
  EXPECT_TRUE(aborted.targetContents.empty());
  EXPECT_TRUE(aborted.contentsToDownload.empty());
  EXPECT_TRUE(aborted.dependencyDepots.empty());
  EXPECT_FALSE(reports_->tryPop());
}

TEST_F(ProductRetrievalCoordinatorTest, EntryChecksOwnershipOfProductAndDlcsBeforeAnyRequest) {
  serveBuild();
  ProductRetrieval retrieval(abort_, pause_, server_.manager());
  std::vector<scheduling::ProductOperationPhase> forwarded;
  QObject::connect(&retrieval, &ProductRetrieval::progressEvent,
                   [&](const ProgressUpdate& update) { forwarded.push_back(update.phase); });
  ProductRetrieval::Request request{pid("1"), Language("en-US"), {pid("9")}, downloads_.string(), {}, {}, {}};
  const auto install = [&](const ProductRetrieval::Licences& licences) {
    return http::testing_support::runOffMainThread(
        [&] { return retrieval.fetchProductForInstall(request, repository_, access_, licences); });
  };
  using fundamentals::LicenseStatus;
  for (const auto& licences :
       {ProductRetrieval::Licences{{pid("1"), LicenseStatus::Owned}},
        ProductRetrieval::Licences{{pid("1"), LicenseStatus::Owned}, {pid("9"), LicenseStatus::NotOwned}},
        ProductRetrieval::Licences{{pid("9"), LicenseStatus::Owned}}}) {
    EXPECT_THROW(install(licences), content_system_base::NotAuthorizedError);
  }
  EXPECT_EQ(0u, server_.backend().requestCount());

  const auto result = install({{pid("1"), LicenseStatus::Owned}, {pid("9"), LicenseStatus::Owned}});
  EXPECT_EQ(3u, result.contentsToDownload.filesCount());
  ASSERT_FALSE(forwarded.empty());
  EXPECT_EQ(scheduling::ProductOperationPhase::GettingFileList, forwarded.front());
  EXPECT_EQ(7u, http::testing_support::runOffMainThread([&] {
              return retrieval.fetchBuildIdForScanAndImport(pid("1"), nullopt, nullopt, nullopt, access_);
            }));
}

}  // namespace
}  // namespace tavrel::content_system::internals
