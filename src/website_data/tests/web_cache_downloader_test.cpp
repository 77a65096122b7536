#include "website_data/web_cache_downloader.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http/http_request.h"
#include "service_message_interchange/privileged_service_interface.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"
#include "website_data/tests/store_services_fixture.h"
#include "website_data/web_cache_download_requests.h"

namespace tavrel::website_data {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fundamentals::GameReleaseKey;
using fundamentals::ProductId;
using Status = WebCacheDownloaderRequestStatus;
using test_support::CannedResponse;
using test_support::TestBackend;
using ::testing::HasSubstr;

TAVREL_QT_APPLICATION_FOR_TESTS();
[[maybe_unused]] const bool downloaderLogging = test_support::startTestLoggerBeforeTests({});

const GameReleaseKey imagesRelease{ProductId("1000000001")};
constexpr std::uint64_t signedInUser = testing_support::signedInUserId;

class RecordingPrivilegedService : public service_message_interchange::PrivilegedServiceInterface {
public:
  bool fixPrivileges(const std::string& folder) override {
    const std::lock_guard lock(mutex_);
    fixed_.push_back(folder);
    return false;
  }
  std::vector<std::string> fixed() const {
    const std::lock_guard lock(mutex_);
    return fixed_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> fixed_;
};

struct ProductReport {
  GameReleaseKey key;
  Status status;
  std::vector<ResourceInfo> resources;
};

struct UserReport {
  UserData userData;
  Status status;
};

std::vector<std::string> fileNames(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class WebCacheDownloaderTest : public testing_support::StoreServicesTest {
protected:
  void SetUp() override {
    StoreServicesTest::SetUp();
    downloader_ = std::make_unique<WebCacheDownloader>(privileged_, root_, *manager_);
    QObject::connect(downloader_.get(), &WebCacheDownloader::resourceDownloaded,
                     [this](GameReleaseKey key, Status status, std::vector<ResourceInfo> resources) {
                       products_.push_back({std::move(key), status, std::move(resources)});
                     });
    // Queued, as a listener on another thread would be.
    QObject::connect(
        downloader_.get(), &WebCacheDownloader::userDataDownloaded, &receiver_,
        [this](UserData data, Status status) {
          users_.push_back({std::move(data), status});
        },
        Qt::QueuedConnection);
    downloader_->setDownloadsEnabled(true);
  }
  void TearDown() override {
    downloader_.reset();
    fs::remove_all(root_);
    StoreServicesTest::TearDown();
  }

  std::string url(const std::string& path) const { return backend_.url(path); }
  fs::path productFolder() const { return webCachePathForProduct(root_, signedInUser, imagesRelease); }

  ProductReport fetchProduct(const ResourceUrls& resources) {
    const auto before = products_.size();
    downloader_->requestProductResources(signedInUser, imagesRelease, resources, std::string("library"));
    EXPECT_TRUE(waitUntil([&] { return products_.size() > before; }));
    return products_.empty() ? ProductReport{} : products_.back();
  }

  UserReport fetchUser(const std::string& avatar) {
    const auto before = users_.size();
    downloader_->requestUserDataResources(UserData{signedInUser, "Ann", avatar});
    EXPECT_TRUE(waitUntil([&] { return users_.size() > before; }));
    return users_.empty() ? UserReport{} : users_.back();
  }

  bool waitUntil(const std::function<bool()>& done) {
    return http::testing_support::processEventsUntil(
        [&] {
          downloader_->serviceCalls();
          return done();
        },
        60s);
  }

  RecordingPrivilegedService privileged_;
  QObject receiver_;
  const std::string root_ = (test_support::temporaryRoot() / "WebCache").string();
  std::vector<ProductReport> products_;
  std::vector<UserReport> users_;
  std::unique_ptr<WebCacheDownloader> downloader_;
};

TEST_F(WebCacheDownloaderTest, CreatesTheRootAndAsksForItsPermissions) {
  EXPECT_TRUE(waitUntil([&] { return !privileged_.fixed().empty(); }));
  EXPECT_EQ(privileged_.fixed(), std::vector<std::string>{root_});
  EXPECT_TRUE(fs::is_directory(root_));
  EXPECT_EQ(downloader_->webCacheRootPath(), root_);
}

TEST_F(WebCacheDownloaderTest, ProductImagesAreFetchedOverHttpsAndTheFolderCleanedUp) {
  for (const std::string name : {"a", "b", "c", "d"}) backend_.fileRoute("/img/" + name + ".png", "image " + name);
  fs::create_directories(productFolder());
  test_support::writeTextFile(productFolder() / "old.png", "stale");
  test_support::writeTextFile(productFolder() / "resources.json", "{}");
  const auto withoutScheme = url("/img/a.png").substr(std::string("https:").size());
  const auto plain = "http" + url("/img/b.png").substr(std::string("https").size());
  test_support::LogCapture log;
  const auto first = fetchProduct({{"image/a", withoutScheme},
                                   {"image/b", plain},
                                   {"image/c", url("/img/c.png")},
                                   {"image/local", "file:///tmp/x.png"},
                                   {"image/folder", url("/img/")}});
  EXPECT_EQ(first.key, imagesRelease);
  EXPECT_EQ(first.status, Status::Downloaded);
  ASSERT_EQ(first.resources.size(), 3u);
  EXPECT_EQ(first.resources[0],
            (ResourceInfo{"image/a", "a.png", (productFolder() / "a.png").string(), url("/img/a.png")}));
  EXPECT_EQ(first.resources[1].url, url("/img/b.png"));
  EXPECT_EQ(fileNames(productFolder()), (std::vector<std::string>{"a.png", "b.png", "c.png", "resources.json"}));
  EXPECT_EQ(test_support::readTextFile(productFolder() / "c.png"), "image c");
  EXPECT_THAT(log.lines(),
              HasSubstr("Invalid URI syntax received by WebCacheDownloader (filename is empty): " + url("/img/")));
  const auto requests = backend_.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "Bearer access") << request.path;

  const auto again = fetchProduct({{"image/a", url("/img/a.png")}, {"image/c", url("/img/c.png")}});
  EXPECT_EQ(again.status, Status::UpToDate);
  EXPECT_EQ(again.resources.size(), 2u);
  EXPECT_EQ(backend_.requestCount(), 3u);
  EXPECT_EQ(fileNames(productFolder()), (std::vector<std::string>{"a.png", "c.png", "resources.json"}));

  EXPECT_EQ(fetchProduct({{"image/a", url("/img/a.png")}, {"image/d", url("/img/d.png")}}).status, Status::Updated);

  downloader_->requestProductResources(signedInUser, imagesRelease, {}, {});
  downloader_->serviceCalls();
  EXPECT_EQ(products_.size(), 3u);
}

TEST_F(WebCacheDownloaderTest, FailedCutOffAndEmptyDownloadsLeaveNoFile) {
  backend_.route("GET", "/img/error.png", CannedResponse{.status = 500});
  backend_.route("GET", "/img/cut.png",
                 CannedResponse{.body = std::string(4096, 'x'), .failure = CannedResponse::Failure::CutOff});
  backend_.route("GET", "/img/empty.png", CannedResponse{.body = ""});
  test_support::LogCapture log;
  const auto report = fetchProduct({{"image/error", url("/img/error.png")},
                                    {"image/cut", url("/img/cut.png")},
                                    {"image/empty", url("/img/empty.png")},
                                    {"image/missing", url("/img/missing.png")}});
  EXPECT_EQ(report.status, Status::NothingDownloaded);
  EXPECT_TRUE(report.resources.empty());
  EXPECT_TRUE(fileNames(productFolder()).empty());
  EXPECT_THAT(log.lines(), HasSubstr("DownloadFile empty for URL " + url("/img/empty.png") + ". Treating as failure."));
  EXPECT_THAT(log.lines(), HasSubstr("DownloadFile failed for URL " + url("/img/missing.png")));
}

TEST_F(WebCacheDownloaderTest, DisablingDownloadsEndsASlowDownloadWithoutAFile) {
  std::atomic<bool> answering{false};
  // Five seconds of body, less than the file time-out.
  backend_.route("GET", "/img/slow.png", [&](const test_support::RecordedRequest&) {
    answering = true;
    return CannedResponse{.body = std::string(50000, 's'), .bytesPerSecond = std::size_t{10000}};
  });
  const auto before = products_.size();
  downloader_->requestProductResources(signedInUser, imagesRelease, {{"image/slow", url("/img/slow.png")}}, {});
  ASSERT_TRUE(waitUntil([&] { return answering.load(); }));
  const auto disabledAt = std::chrono::steady_clock::now();
  downloader_->setDownloadsEnabled(false);
  ASSERT_TRUE(waitUntil([&] { return products_.size() > before; }));
  EXPECT_LT(std::chrono::steady_clock::now() - disabledAt, 3s);
  EXPECT_EQ(products_.back().status, Status::UpToDate);
  EXPECT_TRUE(products_.back().resources.empty());
  EXPECT_TRUE(fileNames(productFolder()).empty());
}

TEST_F(WebCacheDownloaderTest, HostileFileNamesAreNeverUsed) {
  const std::vector<std::string> hostile = {"/img/%2e%2e",         "/img/a%2Fb.png",      "/img/..%5Cb.png",
                                            "/img/resources.json", "/img/RESOURCES.JSON", "/img/%2E",
                                            "/img/a%00b.png"};
  for (const auto& path : hostile) {
    test_support::LogCapture log;
    EXPECT_FALSE(internals::webCacheFileNameOf(url(path))) << path;
    EXPECT_THAT(log.lines(), HasSubstr("Invalid URI syntax received by WebCacheDownloader: ")) << path;
  }
  EXPECT_EQ(internals::webCacheFileNameOf(url("/img/my%20logo.png?size=2")), "my logo.png");
  EXPECT_FALSE(internals::webCacheFileNameOf("https://"));

  ResourceUrls resources;
  for (std::size_t index = 0; index < hostile.size(); ++index)
    resources["image/" + std::to_string(index)] = url(hostile[index]);
  const auto report = fetchProduct(resources);
  EXPECT_EQ(report.status, Status::NothingDownloaded);
  EXPECT_EQ(backend_.requestCount(), 0u);
  EXPECT_TRUE(fileNames(productFolder()).empty());
}

TEST_F(WebCacheDownloaderTest, AvatarsGetTheTokenOnlyOverHttpsFromStoreHosts) {
  TestBackend plain(TestBackend::Scheme::Http);
  TestBackend foreign(TestBackend::Scheme::Https);
  plain.fileRoute("/avatars/plain.png", "plain");
  foreign.fileRoute("/avatars/foreign.png", "foreign");
  backend_.fileRoute("/avatars/store.png", "store");
  const auto avatar = R"({"zarn_image_id": "x1", "menu_big_2": ")" + backend_.url("/avatars/store.png") +
                      R"(", "small": ")" + plain.url("/avatars/plain.png") + R"(", "other": ")" +
                      foreign.url("/avatars/foreign.png") + R"("})";
  const auto report = fetchUser(avatar);
  EXPECT_EQ(report.status, Status::Downloaded);
  EXPECT_EQ(report.userData, (UserData{signedInUser, "Ann", avatar}));
  EXPECT_EQ(backend_.requests("/avatars/store.png").at(0).header("Authorization"), "Bearer access");
  EXPECT_FALSE(plain.requests("/avatars/plain.png").at(0).header("Authorization"));
  EXPECT_FALSE(foreign.requests("/avatars/foreign.png").at(0).header("Authorization"));
  const auto folder = fs::path(webCachePathForUserData(root_, signedInUser));
  EXPECT_EQ(fileNames(folder), (std::vector<std::string>{"foreign.png", "plain.png", "resources.json", "store.png"}));
  EXPECT_EQ(json::Object::parse(test_support::readTextFile(folder / "resources.json"))->stringify(),
            R"({"avatar/menu_big_2":"store.png","avatar/other":"foreign.png","avatar/small":"plain.png"})");

  EXPECT_EQ(fetchUser("").status, Status::NothingDownloaded);
  EXPECT_EQ(fetchUser("not json").status, Status::NothingDownloaded);
}

TEST_F(WebCacheDownloaderTest, DisabledDownloadsOnlyReportWhatIsThere) {
  fs::create_directories(productFolder());
  test_support::writeTextFile(productFolder() / "have.png", "have");
  test_support::writeTextFile(productFolder() / "stray.png", "stray");
  downloader_->setDownloadsEnabled(false);
  const auto report = fetchProduct({{"image/have", url("/img/have.png")}, {"image/new", url("/img/new.png")}});
  EXPECT_EQ(report.status, Status::UpToDate);
  ASSERT_EQ(report.resources.size(), 1u);
  EXPECT_EQ(report.resources[0].filename, "have.png");
  EXPECT_EQ(fileNames(productFolder()), (std::vector<std::string>{"have.png", "stray.png"}));
  EXPECT_EQ(backend_.requestCount(), 0u);
  EXPECT_EQ(fetchUser("").status, Status::NothingDownloaded);
}

}  // namespace
}  // namespace tavrel::website_data
