#include "backend_apis/external_users_api.h"

#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"

namespace tavrel::backend_apis {
namespace {

using external_platforms_fundamentals::PresenceState;
using external_platforms_fundamentals::UserInfo;
using namespace fundamentals::literals;
using test_support::CannedResponse;
using testing_support::BackendApiTest;
using testing_support::thrownMessage;

TAVREL_QT_APPLICATION_FOR_TESTS();

const fundamentals::SupportedPlatform steamPlatform(std::string("steam"));
const std::string usersPath = "/users/7/platforms/steam/external_users";

UserInfo bareUser(const std::string& id, PresenceState state = PresenceState::Offline) {
  UserInfo user;
  user.userId = {steamPlatform, id};
  user.userName = "name " + id;
  user.presence.state = state;
  return user;
}

class ExternalUsersApiTest : public BackendApiTest {
protected:
  ExternalUsersApi api_{abort_, *manager_};
};

TEST_F(ExternalUsersApiTest, TheListIsPostedAsCompactJsonWithOptionalKeysOnlyWhenPresent) {
  backend_.route("POST", usersPath, CannedResponse{.status = 204});
  auto full = bareUser("1", PresenceState::Away);
  full.isFriend = true;
  full.avatarUrl = "https://a/1.png";
  full.profileUrl = "https://p/1";
  full.presence.release = "steam_730"_grk;
  full.presence.inGameStatus = "In a match";
  full.presence.fullStatus = "Playing";
  run([&] { api_.setExternalUsers(steamPlatform, {full, bareUser("2", PresenceState{9})}); });
  const auto request = onlyRequest(usersPath);
  EXPECT_EQ(R"([{"avatar":"https://a/1.png","external_id":"1","is_friend":true,"profile_url":"https://p/1",)"
            R"("status":{"full_status":"Playing","in_game_status":"In a match","release_per_platform_id":"steam_730",)"
            R"("type":"away"},"username":"name 1"},)"
            R"({"external_id":"2","is_friend":false,"status":{"type":"offline"},"username":"name 2"}])",
            request.body);
  EXPECT_EQ("application/json", request.header("Content-Type").value_or(""));
  EXPECT_EQ("Bearer access", request.header("Authorization").value_or(""));

  backend_.clearRequests();
  run([&] { api_.setExternalUsers(steamPlatform, {}); });
  EXPECT_EQ("[]", onlyRequest(usersPath).body);
}

TEST_F(ExternalUsersApiTest, OneUserIsUpdatedOrRemovedUnderItsOwnEncodedPath) {
  backend_.route("PUT", usersPath + "/76561", CannedResponse{.status = 204});
  run([&] { api_.updateExternalUser(steamPlatform, bareUser("76561", PresenceState::Online)); });
  EXPECT_EQ(R"({"external_id":"76561","is_friend":false,"status":{"type":"online"},"username":"name 76561"})",
            onlyRequest(usersPath + "/76561").body);

  // An id with a slash stays one segment: the backend decodes it back from "..%2Fa%20b".
  backend_.route("DELETE", usersPath + "/../a b", CannedResponse{.status = 204});
  run([&] { api_.removeExternalUser(steamPlatform, {steamPlatform, "../a b"}); });
  const auto removal = onlyRequest(usersPath + "/../a b");
  EXPECT_EQ(usersPath + "/..%2Fa%20b", removal.uri);
  EXPECT_EQ("", removal.body);
  // Removals have no body, so the wrapper names no content type (the stack adds its default).
  EXPECT_FALSE(
      http_request::removeExternalUserRequest(7, steamPlatform, {steamPlatform, "1"}).headers.find("Content-Type"));
  EXPECT_FALSE(http_request::removeExternalUsersRequest(7, steamPlatform).headers.find("Content-Type"));

  backend_.route("DELETE", usersPath, CannedResponse{.status = 204});
  run([&] { api_.removeExternalUsers(steamPlatform); });
  EXPECT_EQ("", onlyRequest(usersPath).body);
}

TEST_F(ExternalUsersApiTest, AnythingButA204IsAFailureAndIsNotRetried) {
  backend_.route("DELETE", usersPath, CannedResponse{.status = 200, .body = "done"});
  EXPECT_EQ(
      "Uploading 'users removed' for user 7 for platform steam was unsuccessful, backend returned status '200 - "
      "OK'. Response content is:\ndone",
      thrownMessage([&] { run([&] { api_.removeExternalUsers(steamPlatform); }); }));
  backend_.route("DELETE", usersPath, CannedResponse{.status = 503});
  EXPECT_ANY_THROW(run([&] { api_.removeExternalUsers(steamPlatform); }));
  EXPECT_EQ(2u, backend_.requests(usersPath).size());
}

}  // namespace
}  // namespace tavrel::backend_apis
