#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/builds_list_fetch.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system/tests/retrieval_test_files.h"
#include "fundamentals/abort_signal.h"
#include "http/tests/http_test_support.h"
#include "tests/support/log_capture.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::content_system {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class BuildsListFetchTest : public ::testing::Test {
protected:
  fundamentals::Optional<BuildsList> fetch(const fundamentals::Optional<std::string>& password, bool& unknown) {
    return http::testing_support::runOffMainThread(
        [&] { return fetchProductBuildsList(farm_.manager(), abort_, testing_support::pid("1"), password, unknown); });
  }

  testing_support::CdnFarm farm_{0};
  fundamentals::AbortSignal abort_;
};

TEST_F(BuildsListFetchTest, BuildsAreReadAndTheBranchPasswordTravelsOnlyInTheQuery) {
  farm_.contentSystem().route("GET", "/products/1/os/osx/builds",
                              test_support::CannedResponse{.body = R"({"has_private_branches": true, "items": [
          {"build_id": "51", "generation": 2, "branch": "beta", "version_name": "1.1", "public": false,
           "tags": ["disable_update"], "urls": [{"url_format": "https://cdn/meta/ab/cd/abcd"}]},
          {"build_id": "50", "generation": 1}]})"});
  bool unknown = true;
  const auto builds = fetch(std::string("s3cret-branch"), unknown);
  ASSERT_TRUE(builds);
  EXPECT_FALSE(unknown);
  EXPECT_TRUE(builds->hasPrivateBranches());
  ASSERT_EQ(2u, builds->allBuilds().size());
  const auto& beta = builds->allBuilds()[0];
  EXPECT_EQ(51u, beta.buildId);
  EXPECT_EQ(std::string("beta"), beta.branch);
  EXPECT_FALSE(beta.isPublic);
  EXPECT_EQ(std::vector<std::string>{"disable_update"}, beta.tags);
  EXPECT_EQ(std::vector<std::string>{"https://cdn/meta/ab/cd/abcd"}, beta.manifestUrls);
  EXPECT_EQ(1, builds->allBuilds()[1].generation);
  const auto query = farm_.contentSystem().requests("/products/1/os/osx/builds").at(0).query;
  EXPECT_THAT(query, HasSubstr("generation=2"));
  EXPECT_THAT(query, HasSubstr("_version=2"));
  EXPECT_THAT(query, HasSubstr("password=s3cret-branch"));

  test_support::LogCapture log;
  farm_.contentSystem().route("GET", "/products/1/os/osx/builds", test_support::CannedResponse{.status = 403});
  EXPECT_FALSE(fetch(std::string("s3cret-branch"), unknown));
  EXPECT_FALSE(unknown);
  EXPECT_THAT(log.lines(), HasSubstr("Fetching the builds list failed"));
  EXPECT_THAT(log.lines(), Not(HasSubstr("s3cret-branch")));
}

TEST_F(BuildsListFetchTest, NotFoundDiffersFromAnEmptyList) {
  bool unknown = false;
  farm_.contentSystem().route("GET", "/products/1/os/osx/builds", test_support::CannedResponse{.status = 404});
  EXPECT_FALSE(fetch(fundamentals::nullopt, unknown));
  EXPECT_TRUE(unknown);
  EXPECT_THAT(farm_.contentSystem().requests("/products/1/os/osx/builds").at(0).query, Not(HasSubstr("password")));

  farm_.contentSystem().route("GET", "/products/1/os/osx/builds",
                              test_support::CannedResponse{.body = R"({"items": []})"});
  const auto empty = fetch(fundamentals::nullopt, unknown);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(unknown);
  EXPECT_TRUE(empty->allBuilds().empty());
}

}  // namespace
}  // namespace tavrel::content_system
