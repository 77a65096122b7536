#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/depot.h"
#include "content_system/install_size_estimates.h"
#include "content_system/product_information_retrieval.h"
#include "content_system/repository_manifest.h"
#include "content_system/tests/retrieval_backend.h"
#include "content_system/tests/retrieval_test_files.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/tests/http_test_support.h"
#include "tests/support/log_capture.h"

namespace tavrel::content_system::internals {
namespace {

using fundamentals::nullopt;
using fundamentals::language::Language;
using testing::HasSubstr;
using testing_support::pid;
using testing_support::RetrievalBackend;
using Totals = std::pair<std::uint64_t, std::uint64_t>;

[[maybe_unused]] const bool qtForSizeEstimateTests = http::testing_support::startQtApplicationBeforeTests();

json::Array<json::Object> generation1Depots(const std::string& entries) {
  return *json::Array<json::Object>::parse("[" + entries + "]");
}

std::string generation1Depot(const std::string& ids, const std::string& size, const std::string& languages) {
  return R"({"gameIDs": )" + ids + R"(, "size": )" + size + R"(, "languages": )" + languages + "}";
}

std::string generation2Depot(const std::string& productId, std::uint64_t size, const std::string& compressed,
                             const std::string& languages, const std::string& os = R"(["osx"])",
                             const std::string& bitness = R"(["64"])") {
  return R"({"productId": ")" + productId + R"(", "size": )" + std::to_string(size) + compressed +
         R"(, "manifest": "m", "languages": )" + languages + R"(, "os": )" + os + R"(, "osBitness": )" + bitness + "}";
}

std::vector<ProductDepot> productDepots(const std::vector<std::string>& records) {
  std::vector<ProductDepot> depots;
  for (const auto& record : records) depots.emplace_back(*json::Object::parse(record));
  return depots;
}

TEST(InstallSizeEstimates, Generation1CountsTheProductAndChosenDlcsWithNeutralDepotsInEveryLanguage) {
  const auto depots = generation1Depots(generation1Depot(R"(["1"])", "10", R"(["English"])") + "," +
                                        generation1Depot(R"(["1"])", "20", R"(["German"])") + "," +
                                        generation1Depot(R"(["1", "9"])", "5", R"(["Neutral"])") + "," +
                                        generation1Depot(R"(["2"])", "100", R"(["English"])"));
  const SizesPerLanguage expected{{Language("en-US"), {15, 15}}, {Language("de-DE"), {25, 25}}};
  EXPECT_EQ(expected, generation1::estimateSizesForDepots(pid("1"), {}, depots));
  const SizesPerLanguage withDlc{{Language("en-US"), {115, 115}}, {Language("de-DE"), {25, 25}}};
  EXPECT_EQ(withDlc, generation1::estimateSizesForDepots(pid("1"), {pid("2")}, depots));

  const SizesPerLanguage neutralOnly{{Language::NeutralLanguage, {5, 5}}};
  EXPECT_EQ(neutralOnly, generation1::estimateSizesForDepots(pid("9"), {}, depots));
}

TEST(InstallSizeEstimates, Generation1SkipsDepotsWithoutSizesAndRefusesMalformedOnes) {
  test_support::LogCapture log;
  const auto depots = generation1Depots(R"({"gameIDs": ["1"], "languages": ["English"]}, )" +
                                        generation1Depot(R"(["1"])", "4", R"(["English"])"));
  const SizesPerLanguage expected{{Language("en-US"), {4, 4}}};
  EXPECT_EQ(expected, generation1::estimateSizesForDepots(pid("1"), {}, depots));
  EXPECT_THAT(log.lines(), HasSubstr("1 depot definition lacks 'gameIDs' or 'size' information. Unable to estimate "
                                     "its size. Depot contents: {\"gameIDs\":[\"1\"],\"languages\":[\"English\"]}"));

  for (const auto& broken : {generation1Depot(R"(["1"])", R"("big")", R"(["English"])"),
                             generation1Depot(R"("1")", "4", R"(["English"])")}) {
    SCOPED_TRACE(broken);
    try {
      generation1::estimateSizesForDepots(pid("1"), {}, generation1Depots(broken));
      ADD_FAILURE() << "accepted";
    } catch (const content_system_base::ManifestParsingError& error) {
      EXPECT_EQ("Failed to estimate sizes per language", error.message());
    }
  }
}

TEST(InstallSizeEstimates, Generation2CountsDepotsOfThisSystemAndAddsDependenciesToEveryLanguage) {
  const auto depots = productDepots({
      generation2Depot("1", 10, R"(, "compressedSize": 4)", R"(["en-US"])"),
      generation2Depot("1", 6, "", R"(["*"])"),
      generation2Depot("1", 50, "", R"(["en-US"])", R"(["windows"])"),
      generation2Depot("1", 70, "", R"(["en-US"])", R"(["osx"])", R"(["32"])"),
      generation2Depot("2", 30, R"(, "compressedSize": 3)", R"(["fr-FR"])"),
  });
  RetrievalBackend server;
  const auto dependency = [&](const std::string& id, const std::string& os) {
    auto record = *json::Object::parse(server.publishDependency(id, "", os));
    record.set("size", std::uint64_t{100}).set("compressedSize", std::uint64_t{40});
    return DependencyDepot(record);
  };
  const std::vector<DependencyDepot> dependencies{dependency("A", R"(["osx"])"), dependency("B", R"(["windows"])")};

  const SizesPerLanguage gameOnly{{Language("en-US"), {16, 10}}};
  EXPECT_EQ(gameOnly, generation2::estimateSizesForDepots(pid("1"), {}, depots, {}));
  const SizesPerLanguage withDlc{{Language("en-US"), {116, 50}}, {Language("fr-FR"), {136, 49}}};
  EXPECT_EQ(withDlc, generation2::estimateSizesForDepots(pid("1"), {pid("2")}, depots, dependencies));
  // With no game depot counted the dependencies have nowhere to go.
  EXPECT_TRUE(generation2::estimateSizesForDepots(pid("7"), {}, depots, dependencies).empty());
}

class InstallSizeRetrievalTest : public testing::Test {
protected:
  SizesPerLanguage estimate(const char* productId) {
    return http::testing_support::runOffMainThread([&] {
      return ProductInformationRetrieval(abort_, pause_, server_.manager())
          .estimateInstallationSizesPerLanguage(pid(productId), {}, nullopt, nullopt, nullopt, repository_, access_);
    });
  }

  RetrievalBackend server_;
  testing_support::NoAdvancedAccess access_;
  RepositoryManifest repository_{pid("1")};
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

TEST_F(InstallSizeRetrievalTest, TheSelectedBuildsDepotsAreEstimatedAndNothingCountedGivesNeutralZero) {
  const auto manifest = server_.publishManifest(
      R"({"baseProductId": "1", "installDirectory": "Game", "products": [{"productId": "1", "name": "Game"}],
          "depots": [)" +
      generation2Depot("1", 10, R"(, "compressedSize": 4)", R"(["en-US"])") + "," +
      generation2Depot("3", 8, "", R"(["en-US"])") + "]}");
  server_.serveBuilds("1", {server_.build(7, manifest)});
  server_.serveDependencyRepository({});
  const SizesPerLanguage expected{{Language("en-US"), {10, 4}}};
  EXPECT_EQ(expected, estimate("1"));

  server_.serveBuilds("5", {server_.build(7, manifest)});
  repository_ = RepositoryManifest(pid("5"));
  const SizesPerLanguage nothing{{Language::NeutralLanguage, {0, 0}}};
  EXPECT_EQ(nothing, estimate("5"));

  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  EXPECT_TRUE(estimate("1").empty());
}

}  // namespace
}  // namespace tavrel::content_system::internals
