#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compression/compression.h"
#include "content_system/content_system_api.h"
#include "content_system/diff_patches.h"
#include "content_system/server_problem_error.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system/tests/retrieval_test_files.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/tests/http_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::content_system::internals {
namespace {

using content_system_base::DiffPatchFile;
using content_system_base::GameFile;
using content_system_base::ManifestParsingError;
using fundamentals::ProductId;
using fundamentals::language::Language;
using ::testing::HasSubstr;
using testing_support::gameFile;
using testing_support::pid;

std::string diffHashOf(const ProductContents& contents, std::size_t index) {
  return dynamic_cast<const GameFile&>(*contents.baseFiles().at(index)).diffPatchHash.value_or("<none>");
}

TEST(DiffPatchMergeTest, OnlyPatchesOfUnchangedSourcesForDownloadedTargetsAreUsed) {
  ProductContents patches(pid("1"), 0, 2, std::string("en-ZZ"));
  ProductContents installed(pid("1"), 4, 2, std::string("en-US"));
  ProductContents download(pid("1"), 5, 2, std::string("en-US"));
  patches.addGameContent(pid("1"), testing_support::diffPatch("good", "a", "a-old", "a", "a-new"));
  patches.addGameContent(pid("1"), testing_support::diffPatch("twin1", "b", "b-old", "b", "b-new"));
  patches.addGameContent(pid("1"), testing_support::diffPatch("twin2", "b", "b-old", "b", "b-new"));
  patches.addGameContent(pid("1"), testing_support::diffPatch("twin3", "b", "b-old", "b", "b-new"));
  patches.addGameContent(pid("1"), testing_support::diffPatch("changed", "c", "c-old", "c", "c-new"));
  patches.addGameContent(pid("1"), testing_support::diffPatch("uptodate", "d", "d-old", "d", "d-new"));
  for (const char* name : {"a", "b", "c"})
    installed.addGameContent(pid("1"), gameFile(name, std::string(name) + "-old"));
  installed.baseFiles()[2] = gameFile("c", "c-edited-on-disk");
  for (const char* name : {"a", "b", "c"})
    download.addGameContent(pid("1"), gameFile(name, std::string(name) + "-new"));

  test_support::LogCapture log;
  mergeDiffPatchIntoProductContents(patches, installed, download);
  EXPECT_EQ("good", diffHashOf(download, 0));
  EXPECT_EQ("<none>", diffHashOf(download, 1));
  EXPECT_EQ("<none>", diffHashOf(download, 2));
  ASSERT_EQ(4u, download.baseFiles().size());
  EXPECT_EQ("good", download.baseFiles()[3]->md5());
  EXPECT_THAT(log.lines(), HasSubstr("Discarding both."));
  EXPECT_THAT(log.lines(), HasSubstr("Discarding conflicting diff patch (patch twin3"));
  EXPECT_THAT(log.lines(), HasSubstr("has mismatched hash (c-edited-on-disk). Discarding patch."));
  EXPECT_THAT(log.lines(), HasSubstr("Diff patch (patch uptodate: 'd' d-old -> 'd' d-new) exists but its target"));
}

class DiffPatchRetrievalTest : public ::testing::Test {
protected:
  ProductContents fetch(std::uint64_t from, std::uint64_t to) {
    return http::testing_support::runOffMainThread([&] {
      return DiffPatchInformationRetrieval(farm_.manager(), abort_, pause_)
          .fetch(pid("1"), Language("en-US"), from, to, fundamentals::nullopt, fundamentals::nullopt);
    });
  }
  void answerPatches(const std::string& body, int status = 200) {
    farm_.contentSystem().route("GET", "/products/1/patches",
                                test_support::CannedResponse{.status = status, .body = body});
  }
  void answerManifest(const std::string& manifest) {
    farm_.contentSystem().route("GET", "/cdn/aa/bb/aabbcc",
                                test_support::CannedResponse{.body = compression::compress(manifest)});
    answerPatches(R"({"id": "x", "from_build_id": 4, "to_build_id": 5, "link": ")" +
                  farm_.contentSystem().url("/cdn/aa/bb/aabbcc") + R"("})");
  }

  testing_support::CdnFarm farm_{0};
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

TEST_F(DiffPatchRetrievalTest, NoPatchIsEmptyAndBadArgumentsOrAnswersFail) {
  answerPatches("", 404);
  EXPECT_TRUE(fetch(4, 5).empty());
  EXPECT_EQ("Cannot retrieve diff patch information for source build ID 0!",
            test_support::messageOf<error_handling::TracedError>([&] { fetch(0, 5); }));
  EXPECT_EQ("Cannot retrieve diff patch information for target build ID 0!",
            test_support::messageOf<error_handling::TracedError>([&] { fetch(4, 0); }));
  EXPECT_EQ(1u, farm_.contentSystem().requests("/products/1/patches").size());

  answerPatches(R"({"id": "x", "from_build_id": 4, "to_build_id": 6, "link": "https://x/aa/bb/aabbcc"})");
  EXPECT_EQ("Requested patch for product '1', from build 4 to build 5 but received: 4 -> 6",
            test_support::messageOf<ManifestParsingError>([&] { fetch(4, 5); }));
  answerPatches(R"({"id": "x", "from_build_id": 4, "to_build_id": 5})");
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { fetch(4, 5); }),
              HasSubstr("Failed to locate the link JSON key."));

  const std::string manifest =
      R"({"baseProductId": "1", "products": [], "depots": [], "buildId_source": 4, "buildId_target": 5, "algorithm": )";
  answerManifest(manifest + R"("XDELTA3"})");
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { fetch(4, 5); }),
              HasSubstr("Unsupported diff patch algorithm (XDELTA3). Manifest: "));
  answerManifest(R"({"baseProductId": "2", "products": [], "depots": [], "buildId_source": 4, "buildId_target": 5,
                     "algorithm": "xdelta3"})");
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { fetch(4, 5); }),
              HasSubstr("Product ID mismatch: expected=1, got=2"));
  answerManifest(manifest + R"("xdelta3"})");
  EXPECT_TRUE(fetch(4, 5).empty());
}

TEST_F(DiffPatchRetrievalTest, PatchStatusIsAskedSignedInAndNotFoundMeansNone) {
  auto& backend = farm_.contentSystem();
  const auto status = [&] {
    return http::testing_support::runOffMainThread([&] {
      return ContentSystemApi(farm_.manager(), abort_)
          .diffPatchStatus(fundamentals::ZarnGameReleaseKey(fundamentals::GameReleaseKey(pid("1"))), 4, 5);
    });
  };
  backend.route("GET", "/products/1/patch_status", test_support::CannedResponse{.body = R"({"status": "ready"})"});
  const auto ready = status();
  ASSERT_TRUE(ready);
  EXPECT_EQ("ready", ready->get<std::string>("status"));
  const auto request = backend.requests("/products/1/patch_status").at(0);
  EXPECT_THAT(request.query, HasSubstr("from_build_id=4"));
  EXPECT_THAT(request.query, HasSubstr("to_build_id=5"));
  EXPECT_EQ("Bearer user-access-token", request.header("Authorization").value_or(""));

  backend.route("GET", "/products/1/patch_status", test_support::CannedResponse{.status = 404});
  EXPECT_FALSE(status());
  backend.route("GET", "/products/1/patch_status", test_support::CannedResponse{.status = 403});
  EXPECT_THAT(test_support::messageOf<ServerProblemError>([&] { status(); }), HasSubstr("response code: 403"));
  backend.route("GET", "/products/1/patch_status", test_support::CannedResponse{.body = "not json"});
  EXPECT_THROW(status(), content_system_base::ManifestDeserializationError);
}

}  // namespace
}  // namespace tavrel::content_system::internals
