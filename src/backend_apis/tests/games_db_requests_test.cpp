#include "backend_apis/games_db_requests.h"

#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "http/response_fetcher.h"
#include "http/synchronous_request.h"
#include "preferences/preferences.h"

namespace tavrel::backend_apis {
namespace {

using namespace fundamentals::literals;
using test_support::CannedResponse;
using testing_support::BackendApiTest;

TAVREL_QT_APPLICATION_FOR_TESTS();

class GamesDbRequestsTest : public BackendApiTest {
protected:
  ~GamesDbRequestsTest() override { preferences().setGamesDbNoCacheParam(fundamentals::nullopt); }

  static preferences::Preferences& preferences() {
    return fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance();
  }

  // What the backend received for the request.
  test_support::RecordedRequest sent(http::HttpRequest request) {
    backend_.clearRequests();
    run([&] {
      return http::ResponseFetcher(*manager_, abort_).fetchResponse(request, http::RetryPolicy::SingleAttempt);
    });
    const auto requests = backend_.requests();
    EXPECT_EQ(1u, requests.size());
    return requests.empty() ? test_support::RecordedRequest{} : requests.front();
  }
};

TEST_F(GamesDbRequestsTest, AReleaseRequestCarriesTheTokenOnlyWithALibraryCertificate) {
  auto request = sent(http_request::createGetGamesDbForReleaseRequest("steam_123"_grk, fundamentals::nullopt));
  EXPECT_EQ("/platforms/steam/external_releases/123", request.path);
  EXPECT_FALSE(request.header("X-ZARN-Library-Cert"));
  EXPECT_FALSE(request.header("Authorization"));
  EXPECT_EQ("application/json", request.header("Accept").value_or(""));
  EXPECT_EQ("application/json", request.header("Content-Type").value_or(""));

  request = sent(http_request::createGetGamesDbForReleaseRequest(games_db_data::ReleaseId("r-9"), "cert-1"));
  EXPECT_EQ("/releases/r-9", request.path);
  EXPECT_EQ("cert-1", request.header("X-ZARN-Library-Cert").value_or(""));
  EXPECT_EQ("Bearer access", request.header("Authorization").value_or(""));
}

TEST_F(GamesDbRequestsTest, QueriesOfEachRequestAndTheNoCacheSetting) {
  const auto since =
      std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>(std::chrono::seconds(1600000000));
  EXPECT_EQ("title=a%20b%26c%C3%A9-._~", sent(http_request::createGetGameIdsRequest("a b&c\xC3\xA9-._~")).query);
  EXPECT_EQ("Bearer access", sent(http_request::createGetGameIdsRequest("x")).header("Authorization").value_or(""));
  EXPECT_EQ("page_token=t&updated_since=1600000000",
            sent(http_request::createGetUpdatedReleasesRequest(since, "t")).query);
  EXPECT_FALSE(http_request::createGetUpdatedReleasesRequest(since, fundamentals::nullopt).useETagCache);
  EXPECT_EQ("released=true", sent(http_request::recentlyPopularRequest()).query);
  EXPECT_EQ("/games/g-1", sent(http_request::createGetGamesDbForGameRequest(games_db_data::GameId("g-1"))).path);
  EXPECT_EQ("/games/a%2F..%2Fb%3Fc%23d",
            sent(http_request::createGetGamesDbForGameRequest(games_db_data::GameId("a/../b?c#d"))).uri);

  preferences().setGamesDbNoCacheParam("n1");
  EXPECT_EQ("_nocache=n1&released=true", sent(http_request::recentlyPopularRequest()).query);
  EXPECT_EQ("_nocache=n1", sent(http_request::createGetGamesDbForGameRequest(games_db_data::GameId("g"))).query);
  preferences().setGamesDbNoCacheParam("");
  EXPECT_EQ("", sent(http_request::createGetGamesDbForGameRequest(games_db_data::GameId("g"))).query);
}

TEST(LibraryCertificateStorage, CertificatesArePerUserAndReleaseUntilCleared) {
  auto& storage = LibraryCertificateStorage::Instance();
  storage.setCertificate(1, "steam_1"_grk, "a");
  storage.setCertificate(1, "steam_1"_grk, "b");
  storage.setCertificate(2, "gog_1"_grk, "c");
  EXPECT_EQ("b", storage.certificate(1, "steam_1"_grk));
  EXPECT_FALSE(storage.certificate(1, "gog_1"_grk));
  EXPECT_FALSE(storage.certificate(3, "steam_1"_grk));
  storage.clearAllCertficates();
  EXPECT_FALSE(storage.certificate(2, "gog_1"_grk));
  EXPECT_EQ("rootCA.pem", certificatePath().string().substr(certificatePath().string().size() - 10));
}

}  // namespace
}  // namespace tavrel::backend_apis
