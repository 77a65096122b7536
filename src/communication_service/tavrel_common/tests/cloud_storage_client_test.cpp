#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/tavrel_common/cloud_storage_compressing_client.h"
#include "communication_service/tavrel_common/cloud_storage_remote_client.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/tavrel_common/tests/backend_client_test.h"
#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/security/digest.h"
#include "communication_service/zarn_utils/streaming/gzip_decompressing_stream.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"
#include "communication_service/zarn_utils/streaming/string_stream_factory.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "tests/support/test_backend.h"

namespace tavrel::common {
namespace {

using test_support::CannedResponse;
using test_support::RecordedRequest;
using test_support::TestBackend;
using zarn::FailureReason;

constexpr std::uint64_t kCloudUserType = std::uint64_t{2} << 56;
constexpr const char* kObject = "/v1/5678/1234/saves/dir/slot1.sav";
constexpr const char* kContainer = "/v1/5678/1234";
constexpr const char* kDate = "Tue, 14 Nov 2023 22:13:20 GMT";
constexpr std::uint64_t kDateMicroseconds = 1700000000000000;

std::string CloudReason(FailureReason reason) { return " reason " + std::to_string(static_cast<int>(reason)); }

class StorageOutcomes : public ICloudStorageGetFileListener,
                        public ICloudStorageGetFilesMetadataListener,
                        public ICloudStorageStoreFileListener,
                        public ICloudStorageDeleteFileListener,
                        public ICloudStorageSetNamespaceLastModifiedHostTimeListener {
public:
  void OnGetFileSuccess(const FileMetadata& file, const std::shared_ptr<zarn::IStringStream>& content) override {
    metadata = file;
    Add("got " + file.GetSpecifier().ToString() + ": " + content->ToString());
  }
  void OnGetFileFailure(const FileSpecifier& specifier, FailureReason reason) override {
    Add("get " + specifier.ToString() + " failed" + CloudReason(reason));
  }
  void OnGetFilesMetadataSuccess(const FilesMetadata& files, const zarn::Time& time,
                                 const ContainerInfo& info) override {
    listed = files;
    serverTime = time;
    container = info;
    std::string names;
    for (const auto& file : files) names += " " + file.GetSpecifier().ToString();
    Add("listed" + names);
  }
  void OnGetFilesMetadataFailure(FailureReason reason) override { Add("listing failed" + CloudReason(reason)); }
  void OnStoreFileSuccess(const FileMetadata& file) override {
    metadata = file;
    Add("stored " + file.GetSpecifier().ToString() + " as " + file.GetRemoteVersionHash());
  }
  void OnStoreFileFailure(const FileSpecifier& specifier, FailureReason reason) override {
    Add("store " + specifier.ToString() + " failed" + CloudReason(reason));
  }
  void OnDeleteFileSuccess(const FileSpecifier& specifier, const zarn::Time& time) override {
    Add("deleted " + specifier.ToString() + " at " + std::to_string(time.GetMicroseconds()));
  }
  void OnDeleteFileFailure(const FileSpecifier& specifier, FailureReason reason) override {
    Add("delete " + specifier.ToString() + " failed" + CloudReason(reason));
  }
  void OnSetNamespaceLastModifiedHostTimeSuccess() override { Add("times set"); }
  void OnSetNamespaceLastModifiedHostTimeFailure(FailureReason reason) override {
    Add("times failed" + CloudReason(reason));
  }

  std::vector<std::string> events;
  FileMetadata metadata;
  FilesMetadata listed;
  zarn::Time serverTime;
  ContainerInfo container;

private:
  void Add(const std::string& event) { events.push_back(event); }
};

// Every body lands in memory, or, for the disk-full case, is refused as a full disk would.
class Streams : public zarn::IStringStreamFactory {
public:
  class FullDisk : public zarn::StringStream {
  public:
    // Takes the bytes as a file stream does that could not write them all.
    std::size_t Write(const char*, std::size_t count) override {
      full_ = true;
      return count;
    }
    bool IsValid() const override { return !full_; }
    std::int32_t GetLastError() const override { return full_ ? 3 : 0; }

  private:
    bool full_ = false;
  };

  explicit Streams(bool full = false) : full_(full) {}
  std::shared_ptr<zarn::IStringStream> Create() override {
    if (full_) return std::make_shared<FullDisk>();
    return std::make_shared<zarn::StringStream>();
  }

private:
  bool full_;
};

class CloudStorageClientTest : public testing::BackendClientTest {
protected:
  std::shared_ptr<CloudStorageRemoteClient> Client(bool compress = false, const std::string& clientId = "1234") {
    return CloudStorageRemoteClient::Create(root, http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()),
                                            registry,
                                            std::make_shared<StaticUserIdentityProvider>(UserID(kCloudUserType | 5678)),
                                            clientId, zarn::ApplicationInfo("Svc", "2.0", {}), compress, 2);
  }
  std::string Outcome(const std::function<void()>& call) { return BackendClientTest::Outcome(outcomes->events, call); }
  static FileSpecifier Slot() { return FileSpecifier("saves", "dir/slot1.sav"); }
  static std::vector<std::pair<std::string, std::string>> ObjectHeaders() {
    return {{"Etag", "e1"}, {"Last-Modified", kDate}, {"X-Object-Meta-LocalLastModified", "2023-11-14T20:00:00+00:00"}};
  }

  std::shared_ptr<StorageOutcomes> outcomes = std::make_shared<StorageOutcomes>();
};

TEST_F(CloudStorageClientTest, DownloadsTakeTheirMetadataFromTheAnswerHeaders) {
  auto headers = ObjectHeaders();
  headers.emplace_back("x-object-meta-user-field-Slot", "3");
  headers.emplace_back("X-Object-Meta-User-Field-", "nameless");
  backend.route("*", kObject, CannedResponse{.headers = headers, .body = "content"});
  auto client = Client();
  EXPECT_EQ(Outcome([&] { client->GetFile(Slot(), std::make_shared<Streams>(), outcomes); }),
            "got saves/dir/slot1.sav: content");
  EXPECT_EQ(outcomes->metadata.GetRemoteVersionHash(), "e1");
  EXPECT_EQ(outcomes->metadata.GetRemoteVersionTime().GetMicroseconds(), kDateMicroseconds);
  EXPECT_EQ(outcomes->metadata.GetLastModifiedHostTime().ToISO8601String(), "2023-11-14T20:00:00+00:00");
  ASSERT_EQ(outcomes->metadata.GetUserFields().size(), 1u);
  EXPECT_EQ(outcomes->metadata.GetUserFields()[0], (std::pair<std::string, std::string>{"Slot", "3"}));

  EXPECT_EQ(Outcome([&] { client->GetFileMetadata(Slot(), "deletion", outcomes); }), "got saves/dir/slot1.sav: ");
  const auto requests = backend.requests(kObject);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[1].method, "HEAD");
  EXPECT_NE(requests[1].query.find("commsrv_context=deletion"), std::string::npos);
}

TEST_F(CloudStorageClientTest, FailuresCarryTheirReasons) {
  auto client = Client();
  auto missingHostTime = ObjectHeaders();
  missingHostTime.pop_back();
  const struct {
    std::string method;
    CannedResponse answer;
    std::function<void()> call;
    std::string outcome;
  } cases[] = {
      {"GET",
       {.status = 404},
       [&] { client->GetFile(Slot(), std::make_shared<Streams>(), outcomes); },
       "get saves/dir/slot1.sav failed reason 4"},
      {"GET",
       {.status = 500},
       [&] { client->GetFile(Slot(), std::make_shared<Streams>(), outcomes); },
       "get saves/dir/slot1.sav failed reason 0"},
      {"GET",
       {.headers = missingHostTime},
       [&] { client->GetFile(Slot(), std::make_shared<Streams>(), outcomes); },
       "get saves/dir/slot1.sav failed reason 0"},
      {"GET",
       {.headers = ObjectHeaders(), .body = "bytes"},
       [&] { client->GetFile(Slot(), std::make_shared<Streams>(true), outcomes); },
       "get saves/dir/slot1.sav failed reason 11"},
      {"PUT",
       {.status = 413},
       [&] { client->StoreFile(FileMetadata(Slot()), nullptr, outcomes); },
       "store saves/dir/slot1.sav failed reason 6"},
      {"PUT",
       {.status = 201, .headers = {{"Last-Modified", kDate}}},
       [&] { client->StoreFile(FileMetadata(Slot()), nullptr, outcomes); },
       "store saves/dir/slot1.sav failed reason 0"},
      {"DELETE",
       {.status = 412},
       [&] { client->DeleteFile(Slot(), outcomes, "e1"); },
       "delete saves/dir/slot1.sav failed reason 5"},
      {"DELETE",
       {.status = 404, .headers = {{"Date", kDate}}},
       [&] { client->DeleteFile(Slot(), outcomes, ""); },
       "deleted saves/dir/slot1.sav at " + std::to_string(kDateMicroseconds)},
  };
  for (const auto& entry : cases) {
    backend.route(entry.method, kObject, entry.answer);
    EXPECT_EQ(Outcome(entry.call), entry.outcome);
  }
  EXPECT_TRUE(root->Logged("Failed to get file: no local disk space for received content"));
  const auto deletions = backend.requests(kObject);
  EXPECT_EQ(deletions[deletions.size() - 2].header("If-Match"), "e1");
  EXPECT_FALSE(deletions.back().header("If-Match").has_value());
}

TEST_F(CloudStorageClientTest, UploadsCarryTheirMetadataAsHeaders) {
  backend.route("PUT", kObject, CannedResponse{.status = 201, .headers = {{"Etag", "new"}, {"Last-Modified", kDate}}});
  FileMetadata file(Slot());
  file.SetRawDataHash("raw");
  file.SetLastModifiedHostTime(zarn::Time(kDateMicroseconds + 123));
  file.AddUserField("Slot", "3");
  for (bool compress : {false, true}) {
    auto client = Client(compress);
    EXPECT_EQ(Outcome([&] { client->StoreFile(file, std::make_shared<zarn::StringStream>("body"), outcomes); }),
              "stored saves/dir/slot1.sav as new");
    EXPECT_EQ(outcomes->metadata.GetRemoteVersionTime().GetMicroseconds(), kDateMicroseconds);
    const RecordedRequest request = backend.requests(kObject).back();
    EXPECT_EQ(request.body, "body");
    // An empty tag goes out as no header at all.
    EXPECT_EQ(request.header("Etag").value_or(""), compress ? "" : "raw");
    EXPECT_EQ(request.header("Content-Encoding").has_value(), compress);
    EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(request.header("X-Object-Meta-User-Agent"), "Svc/2.0 (MacOSX_64bit)");
    EXPECT_EQ(request.header("X-Object-Meta-LocalLastModified"), "2023-11-14T22:13:20+00:00");
    EXPECT_EQ(request.header("X-Object-Meta-User-Field-Slot"), "3");
  }
}

TEST_F(CloudStorageClientTest, ListingsPageOnAndKeepOnlyTheRequestedStorageNames) {
  const std::string hexSaves = "7361766573";
  backend.route("GET", kContainer,
                std::vector<CannedResponse>{
                    {.headers = {{"Date", kDate},
                                 {std::string("X-Container-Meta-LocalLastModified-") + hexSaves, kDate},
                                 {"X-Container-Meta-Quota-Bytes", "1000"},
                                 {"X-Container-Bytes-Used", "300"}},
                     .body = R"([{"name":"saves/a","hash":"h1","last_modified":"2023-11-14T22:00:00Z","bytes":5},)"
                             R"({"name":"other/x","hash":"h2","last_modified":"2023-11-14T22:00:00Z"}])"},
                    {.headers = {{"Date", kDate}, {"X-Container-Meta-LocalLastModified-cfg", kDate}}, .body = "[]"}});
  auto client = Client();
  EXPECT_EQ(Outcome([&] { client->GetFilesMetadata(outcomes, {"saves", "cfg", "none"}); }), "listed saves/a");
  EXPECT_EQ(outcomes->listed[0].GetFileSize(), 5u);
  const auto& times = outcomes->listed.GetStorageNameTimes();
  EXPECT_EQ(times.at("saves").GetMicroseconds(), 0u);
  EXPECT_EQ(times.at("cfg").GetMicroseconds(), kDateMicroseconds);
  EXPECT_EQ(times.at("none").GetMicroseconds(), 0u);
  EXPECT_EQ(outcomes->container.GetQuotaBytes(), ContainerInfo::MAX_QUOTA_BYTES);
  EXPECT_EQ(outcomes->serverTime.GetMicroseconds(), kDateMicroseconds);
  const auto pages = backend.requests(kContainer);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].query.find("limit=2"), std::string::npos);
  EXPECT_EQ(pages[0].query.find("marker"), std::string::npos);
  EXPECT_NE(pages[1].query.find("marker=other%2Fx"), std::string::npos);
  EXPECT_EQ(pages[1].header("Accept"), "application/json");
}

TEST_F(CloudStorageClientTest, AMissingContainerIsCreatedAndReportedEmpty) {
  backend.route("GET", kContainer, CannedResponse{.status = 404});
  backend.route(
      "PUT", kContainer,
      std::vector<CannedResponse>{
          {.status = 201,
           .headers = {{"Date", kDate}, {"X-Container-Meta-Quota-Bytes", "100"}, {"X-Container-Bytes-Used", "150"}}},
          {.status = 409}});
  auto client = Client();
  EXPECT_EQ(Outcome([&] { client->GetFilesMetadata(outcomes, {"saves"}); }), "listed");
  EXPECT_TRUE(outcomes->container.IsJustCreated());
  EXPECT_EQ(outcomes->container.GetFreeBytes(), 0u);
  EXPECT_EQ(backend.requests(kContainer).back().header("X-Container-Meta-User-Agent"), "Svc/2.0 (MacOSX_64bit)");
  EXPECT_EQ(Outcome([&] { client->GetFilesMetadata(outcomes, {"saves"}); }), "listing failed reason 0");
}

TEST_F(CloudStorageClientTest, UnreadableListingPagesFailTheListing) {
  auto client = Client();
  const std::vector<CannedResponse> pages = {
      {.status = 204, .headers = {{"Date", kDate}}},
      {.headers = {{"Date", kDate}, {"X-Container-Bytes-Used", "abc"}}, .body = "[]"},
      {.headers = {{"Date", kDate}, {"X-Container-Meta-LocalLastModified-saves", "yesterday"}}, .body = "[]"},
      {.headers = {{"Date", kDate}},
       .body = R"([{"name":"nofolder","hash":"h","last_modified":"2023-11-14T22:00:00Z"}])"},
  };
  backend.route("GET", kContainer, pages);
  EXPECT_EQ(Outcome([&] { client->GetFilesMetadata(outcomes, {"saves"}); }), "listed");
  for (int page = 1; page < 4; ++page) {
    EXPECT_EQ(Outcome([&] { client->GetFilesMetadata(outcomes, {"saves"}); }), "listing failed reason 0") << page;
  }
}

TEST_F(CloudStorageClientTest, StorageNameTimesGoOutUnderBothHeaderNamesWhereTheNameAllowsIt) {
  backend.route("POST", kContainer, CannedResponse{.status = 204});
  auto client = Client();
  EXPECT_EQ(Outcome([&] {
              client->SetNamespaceLastModifiedHostTime(
                  {{"saves", zarn::Time(kDateMicroseconds)}, {"odd:name", zarn::Time(kDateMicroseconds)}}, outcomes);
            }),
            "times set");
  const RecordedRequest request = backend.requests(kContainer).back();
  EXPECT_EQ(request.header("X-Container-Meta-LocalLastModified-7361766573"), kDate);
  EXPECT_EQ(request.header("X-Container-Meta-LocalLastModified-saves"), kDate);
  EXPECT_EQ(request.header("X-Container-Meta-LocalLastModified-6f64643a6e616d65"), kDate);
  EXPECT_EQ(request.headerValues("X-Container-Meta-LocalLastModified-odd").size(), 0u);
  EXPECT_EQ(Outcome([&] { client->SetNamespaceLastModifiedHostTime({}, outcomes); }), "times set");
  EXPECT_EQ(backend.requests(kContainer).back().header("X-Container-Meta-User-Agent"), "Svc/2.0 (MacOSX_64bit)");
}

TEST_F(CloudStorageClientTest, NamesThatWouldChangeTheRequestAreNeverSent) {
  auto client = Client();
  auto otherGame = Client(false, "1234/other");
  FileMetadata injected(Slot());
  injected.AddUserField("Slot: 1\r\nX-Evil", "x");
  const std::vector<std::function<void()>> calls = {
      [&] { client->GetFile(FileSpecifier("saves", "../../other/save"), std::make_shared<Streams>(), outcomes); },
      [&] { client->DeleteFile(FileSpecifier("../1235", "x"), outcomes, ""); },
      [&] { client->StoreFile(injected, nullptr, outcomes); },
      [&] { otherGame->GetFilesMetadata(outcomes, {"saves"}); },
  };
  for (const auto& call : calls) EXPECT_NE(Outcome(call).find("failed reason 0"), std::string::npos);
  EXPECT_EQ(backend.requestCount(), 0u);
  EXPECT_THROW(CloudStorageRemoteClient::Create(root, http, zarn::ServiceEndpoint(false, "h", 1), registry, nullptr,
                                                "1234", zarn::ApplicationInfo("Svc", "2.0", {}), true, 0),
               zarn::InvalidArgumentError);
}

TEST_F(CloudStorageClientTest, CancelledRequestsFailAndAGoneClientTellsNoOne) {
  // Long enough that the cancel always lands first, even on a busy machine.
  backend.route("GET", kObject, CannedResponse{.headers = ObjectHeaders(), .delay = std::chrono::milliseconds(2000)});
  auto client = Client();
  EXPECT_EQ(Outcome([&] {
              client->GetFile(Slot(), std::make_shared<Streams>(), outcomes);
              client->CancelAllRequests();
            }),
            "get saves/dir/slot1.sav failed reason 10");

  client->GetFile(Slot(), std::make_shared<Streams>(), outcomes);
  ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(5)));
  client.reset();
  zarn::testing::PumpUntil(
      manager, [] { return false; }, std::chrono::milliseconds(600));
  EXPECT_EQ(outcomes->events.size(), 1u);
}

std::string Md5Of(const std::string& bytes) {
  zarn::security::openssl::Md5 md5;
  zarn::security::Hash<16> digest;
  md5.Update(bytes.data(), bytes.size());
  md5.Finish(digest);
  return digest.ToString();
}

std::string Gunzip(const std::string& bytes) {
  auto plain = std::make_shared<zarn::StringStream>();
  zarn::GzipDecompressingStream unpacker(plain);
  unpacker.Write(bytes.data(), bytes.size());
  return plain->ToString();
}

// Fails on the first read, as a file that went away would.
class BrokenStream : public zarn::StringStream {
public:
  BrokenStream() : zarn::StringStream("never read") {}
  std::size_t Read(char*, std::size_t) override {
    broken_ = true;
    return 0;
  }
  bool IsValid() const override { return !broken_; }
  std::int32_t GetLastError() const override { return broken_ ? 2 : 0; }

private:
  bool broken_ = false;
};

class CompressingClientTest : public CloudStorageClientTest {
protected:
  zarn::Scheduler scheduler{&manager, &zarn::TimeProvider::GetInstance()};
  std::shared_ptr<CloudStorageCompressingClient> storage =
      CloudStorageCompressingClient::Create(root, &scheduler, registry, Client(true));
};

TEST_F(CompressingClientTest, UploadsAreGzipWithTheDigestOfTheBytesSent) {
  backend.route("PUT", kObject, [](const RecordedRequest& request) {
    return CannedResponse{.status = 201,
                          .headers = {{"Etag", request.header("Etag").value_or("")}, {"Last-Modified", kDate}}};
  });
  for (const std::string& content : {std::string("a save game, a save game, a save game"), std::string()}) {
    FileMetadata file(Slot());
    Outcome([&] { storage->StoreFile(file, std::make_shared<zarn::StringStream>(content), outcomes); });
    const RecordedRequest request = backend.requests(kObject).back();
    EXPECT_EQ(request.header("Content-Encoding"), "gzip");
    EXPECT_EQ(Gunzip(request.body), content);
    EXPECT_EQ(request.header("Etag"), Md5Of(request.body));
    EXPECT_NE(request.header("Etag"), Md5Of(content));
    EXPECT_EQ(outcomes->events.back(), "stored saves/dir/slot1.sav as " + Md5Of(request.body));
  }
  FileMetadata given(Slot());
  given.SetRemoteVersionHash("kept");
  Outcome([&] { storage->StoreFile(given, std::make_shared<zarn::StringStream>("x"), outcomes); });
  EXPECT_EQ(backend.requests(kObject).back().header("Etag"), "kept");
  EXPECT_EQ(Gunzip(backend.requests(kObject).back().body), "x");
}

TEST_F(CompressingClientTest, AnUnreadableUploadFailsAfterTheCallWithNothingSent) {
  storage->StoreFile(FileMetadata(Slot()), std::make_shared<BrokenStream>(), outcomes);
  EXPECT_TRUE(outcomes->events.empty());
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !outcomes->events.empty(); }));
  EXPECT_EQ(outcomes->events.back(), "store saves/dir/slot1.sav failed reason 0");
  EXPECT_TRUE(root->Logged("Failed to calculate checksum for storing file: specifier=saves/dir/slot1.sav"));
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(CompressingClientTest, DownloadsCarryTheDigestOfTheBytesWrittenForTheCaller) {
  backend.route("GET", kObject, CannedResponse{.headers = ObjectHeaders(), .body = "content"});
  EXPECT_EQ(Outcome([&] { storage->GetFile(Slot(), std::make_shared<Streams>(), outcomes); }),
            "got saves/dir/slot1.sav: content");
  EXPECT_EQ(outcomes->metadata.GetRawDataHash(), Md5Of("content"));
  EXPECT_EQ(outcomes->metadata.GetRemoteVersionHash(), "e1");
  backend.route("HEAD", kObject, CannedResponse{.headers = ObjectHeaders()});
  Outcome([&] { storage->GetFileMetadata(Slot(), "deletion", outcomes); });
  EXPECT_TRUE(outcomes->metadata.GetRawDataHash().empty());
}

}  // namespace
}  // namespace tavrel::common
