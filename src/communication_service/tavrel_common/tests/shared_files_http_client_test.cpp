#include "communication_service/tavrel_common/shared_files_http_client.h"

#include <gtest/gtest.h>

#include "communication_service/tavrel_common/tests/backend_client_test.h"

namespace tavrel::common {
namespace {

using test_support::CannedResponse;

class SharedFilesRecorder : public ISharedFilesShareFileListener, public ISharedFilesGetSharedFileInfoListener {
public:
  void OnFileSharedSuccess(const std::string& fileName, const SharedFileID& handle) override {
    events.push_back("shared " + fileName + " as " + handle.ToString());
  }
  void OnFileSharedFailure(const std::string& fileName, zarn::FailureReason reason) override {
    events.push_back("not shared " + fileName + " " + std::to_string(static_cast<int>(reason)));
  }
  void OnGetSharedFileInfoSuccess(std::uint64_t handle, const SharedFileInfo& shared) override {
    info = shared;
    events.push_back("info " + std::to_string(handle));
  }
  void OnGetSharedFileInfoFailure(std::uint64_t handle, zarn::FailureReason reason) override {
    events.push_back("no info " + std::to_string(handle) + " " + std::to_string(static_cast<int>(reason)));
  }
  std::vector<std::string> events;
  SharedFileInfo info;
};

class SharedFilesHttpClientTest : public testing::BackendClientTest {
protected:
  SharedFilesHttpClient client{root, http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()), registry, "123"};
  std::shared_ptr<SharedFilesRecorder> recorder = std::make_shared<SharedFilesRecorder>();
  UserID user{EntityID(EntityID::USER, 46)};
};

TEST_F(SharedFilesHttpClientTest, SharingAFileAnswersItsHandle) {
  auto registered = std::make_shared<SharedFilesRecorder>();
  registry->RegisterListener<ISharedFilesShareFileListener>(registered);
  backend.route("POST", "/clients/123/users/46/files/saves/slot1/data.bin",
                CannedResponse{.status = 201, .body = R"({"file_id":"987"})"});
  EXPECT_EQ("shared saves/slot1/data.bin as 987", Outcome(recorder->events, [&] {
              client.ShareFile(user, FileSpecifier("saves", "slot1/data.bin").ToString(), recorder);
            }));
  EXPECT_EQ(recorder->events, registered->events);
  const auto requests = backend.requests();
  const auto& request = requests.at(0);
  EXPECT_EQ("POST", request.method);
  EXPECT_EQ("application/json", request.header("Accept").value_or(""));
  EXPECT_TRUE(request.body.empty());
}

TEST_F(SharedFilesHttpClientTest, EveryFailedShareIsReasonZero) {
  struct Case {
    const char* name;
    CannedResponse response;
  };
  for (const auto& testCase : {Case{"number handle", {.status = 201, .body = R"({"file_id":987})"}},
                               Case{"not found", {.status = 404, .body = R"({"file_id":"987"})"}},
                               Case{"no object", {.status = 200, .body = "[]"}}}) {
    SCOPED_TRACE(testCase.name);
    backend.route("POST", "/clients/123/users/46/files/saves/a.bin", testCase.response);
    EXPECT_EQ("not shared saves/a.bin 0",
              Outcome(recorder->events, [&] { client.ShareFile(user, "saves/a.bin", recorder); }));
  }
}

TEST_F(SharedFilesHttpClientTest, APathWithASpaceIsPercentEncoded) {
  backend.route("POST", "/clients/123/users/46/files/saves/my slot/a.bin",
                CannedResponse{.status = 200, .body = R"({"file_id":"5"})"});
  EXPECT_EQ("shared saves/my slot/a.bin as 5",
            Outcome(recorder->events, [&] { client.ShareFile(user, "saves/my slot/a.bin", recorder); }));
  const std::string uri = backend.requests().at(0).uri;
  EXPECT_EQ("/clients/123/users/46/files/saves/my%20slot/a.bin", uri.substr(0, uri.find('?')));
}

TEST_F(SharedFilesHttpClientTest, SharedFileInfoNeedsEveryMember) {
  const std::string valid =
      R"({"filename":"saves/slot1/data.bin","url":"https://cdn.example/x","user_id":"46","client_id":"123",)"
      R"("date_expiration":"2030-01-02T03:04:05Z"})";
  backend.route("GET", "/shared_files/987", CannedResponse{.body = valid});
  EXPECT_EQ("info 987", Outcome(recorder->events, [&] { client.GetSharedFileInfo(987, recorder); }));
  EXPECT_EQ(user, recorder->info.owner);
  EXPECT_EQ("saves", recorder->info.fileName.GetStorageName());
  EXPECT_EQ("https://cdn.example/x", recorder->info.url);

  for (
      const std::string& body :
      {std::string(R"({"filename":"saves/a","url":"u","user_id":"46","date_expiration":"2030-01-02T03:04:05Z"})"),
       std::string(
           R"({"filename":"saves/a","url":"u","user_id":"46","client_id":"1","date_expiration":"2030-01-02T03:04Z"})"),
       std::string(
           R"({"filename":"saves/a","url":"u","user_id":"46","client_id":"1","date_expiration":"2030-01-02T03:04:05+02:00"})")}) {
    SCOPED_TRACE(body);
    backend.route("GET", "/shared_files/988", CannedResponse{.body = body});
    EXPECT_EQ("no info 988 0", Outcome(recorder->events, [&] { client.GetSharedFileInfo(988, recorder); }));
  }
}

}  // namespace
}  // namespace tavrel::common
