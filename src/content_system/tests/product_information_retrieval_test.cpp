#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/build_selection.h"
#include "content_system/product_information_retrieval.h"
#include "content_system/repository_manifest.h"
#include "content_system/tests/retrieval_backend.h"
#include "content_system/tests/retrieval_test_files.h"
#include "content_system_base/advanced_access_retriever.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/tests/http_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::content_system::internals {
namespace {

using build_selection::BuildSelectionError;
using build_selection::RemoteManifestStatus;
using content_system_base::ManifestParsingError;
using fundamentals::nullopt;
using fundamentals::language::Language;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::pid;
using testing_support::RetrievalBackend;

class ProductInformationRetrievalTest : public ::testing::Test {
protected:
  template <typename Work>
  auto offMain(Work work) {
    return http::testing_support::runOffMainThread(std::move(work));
  }

  fundamentals::Optional<ProductInformation> fetch(
      BuildSelectionStrategy strategy = BuildSelectionStrategy::Installation,
      const fundamentals::Optional<std::string>& password = nullopt) {
    return offMain([&] {
      return ProductInformationRetrieval(abort_, pause_, server_.manager())
          .fetchInformation(pid("1"), strategy, Language("en-US"), repository_, access_, nullopt, nullopt, password,
                            nullopt, nullopt);
    });
  }
  LatestProductInfo latest() {
    return offMain([&] {
      return ProductInformationRetrieval(abort_, server_.manager())
          .latestProductInfo(pid("1"), BuildSelectionStrategy::Update, nullopt, nullopt, nullopt, repository_, access_);
    });
  }
  std::pair<std::uint64_t, std::string> installation() {
    return offMain([&] {
      return ProductInformationRetrieval(abort_, server_.manager())
          .fetchBuildIdAndInstallDirForInstallation(pid("1"), nullopt, nullopt, nullopt, access_);
    });
  }

  // A generation-2 build 7 of product 1 with one English depot; returns the game manifest's MD5.
  std::string serveGeneration2Build(const std::vector<std::string>& paths, const std::string& tags = "[]") {
    const auto depot = server_.publishDepot(paths);
    const auto manifest = server_.publishManifest(
        R"({"baseProductId": "1", "installDirectory": "Game Dir", "products": [{"productId": "1", "name": "Game"}],
            "depots": [)" +
        RetrievalBackend::productDepot("1", depot, R"(["en-US"])") + "]}");
    server_.serveBuilds("1", {server_.build(7, manifest, 2, R"(, "tags": )" + tags)});
    return manifest;
  }
  std::size_t manifestRequests(const std::string& md5) {
    return server_.backend().requests("/manifests/" + md5.substr(0, 2) + "/" + md5.substr(2, 2) + "/" + md5).size();
  }

  RetrievalBackend server_;
  testing_support::NoAdvancedAccess access_;
  RepositoryManifest repository_{pid("1")};
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

TEST_F(ProductInformationRetrievalTest, Generation2BuildIsRetrievedAndItsManifestReusedByHash) {
  const auto manifest = serveGeneration2Build({"bin/game", "data/en.pak"}, R"(["disable_update"])");
  test_support::LogCapture log;
  const auto information = fetch(BuildSelectionStrategy::Installation, std::string("branch-s3cret"));
  ASSERT_TRUE(information);
  const auto& contents = information->first;
  EXPECT_EQ(7u, contents.buildId());
  EXPECT_EQ("v7", contents.versionName());
  EXPECT_EQ(2, contents.generation());
  EXPECT_THAT(testing_support::installPaths(contents.baseFiles()), ElementsAre("bin/game", "data/en.pak"));
  EXPECT_TRUE(information->second.empty());
  EXPECT_EQ(manifest, repository_.hash());
  // The password goes to the builds list's query and nowhere else.
  EXPECT_THAT(server_.backend().requests("/products/1/os/osx/builds").at(0).query, HasSubstr("password=branch-s3cret"));
  EXPECT_THAT(log.lines(), Not(HasSubstr("branch-s3cret")));

  const auto info = latest();
  EXPECT_EQ(7u, info.buildId());
  EXPECT_TRUE(info.updatesDisabled());
  EXPECT_EQ("Game", info.names().at(pid("1")));
  EXPECT_EQ(1u, manifestRequests(manifest));
  EXPECT_EQ(2u, server_.backend().requests("/products/1/os/osx/builds").size());

  EXPECT_EQ(std::make_pair(std::uint64_t{7}, std::string("Game Dir")), installation());
}

TEST_F(ProductInformationRetrievalTest, BuildsListAndGenerationFailures) {
  auto& backend = server_.backend();
  backend.route("GET", "/products/1/os/osx/builds", test_support::CannedResponse{.status = 404});
  EXPECT_EQ("Unknown manifest for product 1", test_support::messageOf<BuildSelectionError>([&] { fetch(); }));
  try {
    installation();
    ADD_FAILURE() << "no error";
  } catch (const BuildSelectionError& error) {
    EXPECT_EQ(RemoteManifestStatus::Unknown, error.manifestStatus());
  }
  for (const auto& answer :
       {test_support::CannedResponse{.status = 403}, test_support::CannedResponse{.body = R"({"items": []})"}}) {
    backend.route("GET", "/products/1/os/osx/builds", answer);
    try {
      latest();
      ADD_FAILURE() << "no error";
    } catch (const BuildSelectionError& error) {
      EXPECT_EQ(RemoteManifestStatus::NoBuilds, error.manifestStatus());
      EXPECT_THAT(error.what(), HasSubstr("Failed to fetch builds list for product 1"));
    }
  }
  server_.serveBuilds("1", {server_.build(8, "0123456789abcdef0123456789abcdef", 3)});
  EXPECT_EQ("Failed to determine the generation of the repository.",
            test_support::messageOf<ManifestParsingError>([&] { fetch(); }));
  EXPECT_TRUE(repository_.hash().empty());
  EXPECT_EQ("The repository manifest cannot be empty.",
            test_support::messageOf<error_handling::TracedError>([&] { repository_.setManifest("", "abcd"); }));
}

TEST_F(ProductInformationRetrievalTest, Generation1DuplicatesAreRemovedButGeneration2DuplicatesFail) {
  auto& backend = server_.backend();
  backend.route("GET", "/gen1/old",
                test_support::CannedResponse{.body = R"({"product": {"timestamp": 9, "installDirectory": "Old Game",
                    "rootGameID": "1", "disableSync": true, "gameIDs": [{"gameID": "1", "name": {"en": "Old"}}],
                    "depots": [{"manifest": "d1", "gameIDs": ["1"]}, {"manifest": "d2", "gameIDs": ["1"]}]}})"});
  backend.route("GET", "/open_link",
                test_support::CannedResponse{.body = R"({"link": ")" + backend.url("/secure") + R"("})"});
  backend.route("GET", "/secure/d1",
                test_support::CannedResponse{.body = R"({"depot": {"files": [{"path": "same", "size": 0},
                                                                             {"path": "a", "size": 0}]}})"});
  backend.route("GET", "/secure/d2",
                test_support::CannedResponse{.body = R"({"depot": {"files": [{"path": "same", "size": 0}]}})"});
  server_.serveBuilds("1", {server_.build(5, "old", 1)});
  test_support::LogCapture log;
  const auto information = fetch(BuildSelectionStrategy::Repair);
  ASSERT_TRUE(information);
  EXPECT_THAT(testing_support::installPaths(information->first.baseFiles()), ElementsAre("a", "same"));
  EXPECT_THAT(log.lines(),
              HasSubstr("Discovered a duplicate file for a generation 1 product 1. Removing duplicates..."));
  EXPECT_TRUE(repository_.hash().empty());
  EXPECT_TRUE(latest().updatesDisabled());
  EXPECT_EQ("Old Game.app", installation().second);

  serveGeneration2Build({"twice", "twice"});
  EXPECT_EQ("Discovered a duplicate file for product 1.",
            test_support::messageOf<ProductContentsConsistencyError>([&] { fetch(); }));
}

TEST_F(ProductInformationRetrievalTest, AbortGivesEmptyResultsWithoutRequests) {
  serveGeneration2Build({"a"});
  abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  EXPECT_FALSE(fetch());
  EXPECT_EQ(0u, latest().buildId());
  EXPECT_EQ(std::make_pair(std::uint64_t{0}, std::string()), installation());
  EXPECT_EQ(0u, server_.backend().requestCount());
}

}  // namespace
}  // namespace tavrel::content_system::internals
