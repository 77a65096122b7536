#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/depot.h"
#include "content_system/product_contents.h"
#include "content_system/product_contents_filling.h"
#include "content_system/tests/retrieval_backend.h"
#include "content_system/tests/retrieval_test_files.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/tests/http_test_support.h"
#include "json/object.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::content_system::internals {
namespace {

using content_system_base::ManifestParsingError;
using fundamentals::language::Language;
using fundamentals::platform::OperatingSystem;
using fundamentals::platform::OsBitness;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::pid;

class ProductContentsFillingTest : public ::testing::Test {
protected:
  RawProductInformation gameManifest(const std::string& json) {
    RawProductInformation raw;
    raw.generation = 2;
    raw.manifest = *json::Object::parse(json);
    raw.depots = raw.manifest.get<json::Array<json::Object>>("depots");
    raw.manifestLink = server_.manifestUrl(server_.publishManifest(json));
    return raw;
  }

  RawDependencyDepots fill2(const RawProductInformation& raw, ProductContents& contents,
                            const Language& language = Language("en-US")) {
    return http::testing_support::runOffMainThread([&] {
      return generation2::fillProductContents(server_.manager(), abort_, pause_, language, raw, contents,
                                              OperatingSystem::macOSSonoma, OsBitness::bits64);
    });
  }

  testing_support::RetrievalBackend server_;
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

TEST_F(ProductContentsFillingTest, Generation2DepotsAndDependenciesFollowLanguageSystemAndRepository) {
  using testing_support::RetrievalBackend;
  const auto english = server_.publishDepot({"game/en.pak"});
  const auto german = server_.publishDepot({"game/de.pak"});
  const auto windows = server_.publishDepot({"game/win.exe"});
  const auto dlc = server_.publishDepot({"dlc/extra.pak"});
  server_.serveDependencyRepository({
      server_.publishDependency("ISI", RetrievalBackend::fileItem("__redist/ISI/isi") + ", " +
                                           RetrievalBackend::fileItem("support/isi-readme", R"("support")")),
      server_.publishDependency("DX", RetrievalBackend::fileItem("__redist/DX/dx"), R"(["windows"])"),
      server_.publishDependency("OLD32", RetrievalBackend::fileItem("__redist/OLD32/x"), R"(["osx"])", R"(["32"])"),
      server_.publishDependency("DX", RetrievalBackend::fileItem("__redist/DX/second")),
  });
  const auto raw = gameManifest(R"({"products": [null, {"productId": "1"}], "scriptInterpreter": "yes",
      "dependencies": ["DX", "ISI", "OLD32"], "depots": [)" +
                                RetrievalBackend::productDepot("1", english, R"(["en-US"])") + ", " +
                                RetrievalBackend::productDepot("1", german, R"(["de-DE"])") + ", " +
                                RetrievalBackend::productDepot("1", windows, R"(["*"])", R"(["windows"])") + ", " +
                                RetrievalBackend::productDepot("9", dlc) + "]}");

  test_support::LogCapture log;
  ProductContents contents(pid("1"), 5, 2, std::string("en-US"));
  const auto dependencyDepots = fill2(raw, contents);

  EXPECT_THAT(testing_support::installPaths(contents.baseFiles()), ElementsAre("support/isi-readme", "game/en.pak"));
  EXPECT_THAT(testing_support::installPaths(contents.dlcs().at(pid("9"))), ElementsAre("dlc/extra.pak"));
  ASSERT_EQ(1u, contents.dependencies().size());
  const auto& isi = contents.dependencies().front();
  EXPECT_EQ("ISI", isi.name());
  EXPECT_EQ("__redist/ISI/setup", isi.executablePath);
  EXPECT_EQ("/quiet", isi.executableArguments);
  EXPECT_THAT(testing_support::installPaths(isi), ElementsAre("__redist/ISI/isi"));
  EXPECT_TRUE(isi.isScriptInterpreter());
  EXPECT_TRUE(isi.isGlobal());
  ASSERT_EQ(1u, dependencyDepots.size());
  EXPECT_EQ("ISI", dependencyDepots.at("ISI").name);
  EXPECT_FALSE(dependencyDepots.at("ISI").manifest.empty());
  EXPECT_FALSE(dependencyDepots.at("ISI").signature.empty());
  // The interpreter is asked for first and again by the game's list: the second is a duplicate
  // and brings no second support file.
  EXPECT_THAT(log.lines(), HasSubstr("Duplicate dependency ISI detected in product 1; ignoring"));
  EXPECT_THAT(log.lines(), HasSubstr("Ignoring dependency 'DX': its depot, OSes=("));
  EXPECT_THAT(log.lines(), HasSubstr("Ignoring dependency 'OLD32'"));
  const auto query = server_.backend().requests("/dependencies/repository").at(0).query;
  EXPECT_THAT(query, HasSubstr("generation=2"));
  EXPECT_THAT(query, HasSubstr("_version=2"));
  EXPECT_THAT(query, Not(HasSubstr("last_not_published")));
}

TEST_F(ProductContentsFillingTest, Generation2WithoutDependenciesAsksNoRepository) {
  const auto depot = server_.publishDepot({"a"});
  for (const std::string interpreter : {"", R"("scriptInterpreter": null, )", R"("scriptInterpreter": false, )"}) {
    const auto raw = gameManifest(R"({)" + interpreter + R"("products": [], "depots": [)" +
                                  testing_support::RetrievalBackend::productDepot("1", depot) + "]}");
    test_support::LogCapture log;
    ProductContents contents(pid("1"), 5, 2, std::string("en-US"));
    EXPECT_THAT(fill2(raw, contents), IsEmpty());
    EXPECT_EQ(1u, contents.baseFiles().size());
    EXPECT_THAT(log.lines(), HasSubstr("Assuming no dependencies required"));
  }
  EXPECT_EQ(0u, server_.repositoryRequests());
}

TEST_F(ProductContentsFillingTest, Generation2FailuresNameTheirCause) {
  using testing_support::RetrievalBackend;
  const auto depot = server_.publishDepot({"bin/game", "support/setup.sh"});
  const auto german = server_.publishDepot({"bin/tool"});
  server_.serveDependencyRepository({server_.publishDependency("FORGED", "", R"(["osx"])", R"(["64"])", true)});
  const auto depots =
      RetrievalBackend::productDepot("1", depot) + ", " + RetrievalBackend::productDepot("1", german, R"(["de-DE"])");
  struct Case {
    std::string manifest;
    std::string message;
  };
  const Case cases[] = {
      {R"({"products": [], "dependencies": ["MISSING"], "depots": [)" + depots + "]}",
       "Unable to find dependency 'MISSING' in dependencies repository!"},
      {R"({"products": [], "dependencies": ["FORGED"], "depots": [)" + depots + "]}", "has invalid signature!"},
      // The support executable lies in a depot skipped for the language: still an error.
      {R"({"products": [{"temp_executable": "bin/tool", "temp_arguments": ""}], "depots": [)" + depots + "]}",
       "Unable to find matching executable support file for bin/tool."},
      {R"({"depots": [)" + depots + "]}", "JSON Field 'products' is null (or does not exist). Game manifest: "},
  };
  for (const auto& c : cases) {
    ProductContents contents(pid("1"), 5, 2, std::string("en-US"));
    EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { fill2(gameManifest(c.manifest), contents); }),
                HasSubstr(c.message))
        << c.manifest;
  }
  ProductContents contents(pid("1"), 5, 2, std::string("en-US"));
  fill2(gameManifest(R"({"products": [{"temp_executable": "bin/game", "temp_arguments": "-x"}], "depots": [)" + depots +
                     "]}"),
        contents);
  EXPECT_THAT(testing_support::installPaths(contents.baseFiles()), ElementsAre("bin/game", "support/setup.sh"));
}

TEST_F(ProductContentsFillingTest, AbortLeavesGeneration2WithoutDependencies) {
  server_.serveDependencyRepository({server_.publishDependency("ISI", "")});
  const auto raw = gameManifest(R"({"products": [], "scriptInterpreter": true, "depots": []})");
  abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  ProductContents contents(pid("1"), 5, 2, std::string("en-US"));
  EXPECT_THAT(fill2(raw, contents), IsEmpty());
  EXPECT_TRUE(contents.empty());
  EXPECT_EQ(0u, server_.repositoryRequests());
}

TEST_F(ProductContentsFillingTest, Generation1DepotsFollowTheLanguageOnly) {
  auto& backend = server_.backend();
  backend.route("GET", "/open_link",
                test_support::CannedResponse{.body = R"({"link": ")" + backend.url("/secure") + R"("})"});
  for (const std::string name : {"all", "english", "german"}) {
    backend.route(
        "GET", "/secure/" + name,
        test_support::CannedResponse{.body = R"({"depot": {"files": [{"path": ")" + name + R"(", "size": 0}]}})"});
  }
  RawProductInformation raw;
  raw.generation = 1;
  raw.manifest = *json::Object::parse(R"({"product": {"timestamp": 9, "support_commands": [null,
      {"executable": "/support/1/setup", "argument": "-q"}]}})");
  raw.depots = *json::Array<json::Object>::parse(R"([{"manifest": "all", "gameIDs": ["1"]},
      {"manifest": "english", "gameIDs": ["1"], "languages": ["English"]},
      {"manifest": "german", "gameIDs": ["1"], "languages": ["German"]}])");
  const auto fill1 = [&](const RawProductInformation& information, ProductContents& contents) {
    http::testing_support::runOffMainThread([&] {
      generation1::fillProductContents(server_.manager(), abort_, pause_, Language("en-US"), information, contents);
      return 0;
    });
  };
  ProductContents contents(pid("1"), 5, 1, std::string("en-US"));
  fill1(raw, contents);
  EXPECT_THAT(testing_support::installPaths(contents.baseFiles()), ElementsAre("all", "english"));
  EXPECT_TRUE(backend.requests("/secure/german").empty());

  RawProductInformation broken = raw;
  broken.manifest = *json::Object::parse(R"({"product": {}})");
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { fill1(broken, contents); }),
              HasSubstr("Failed to locate the timestamp JSON key. Manifest: {\"product\":{}}"));
  broken.manifest = *json::Object::parse("{}");
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { fill1(broken, contents); }),
              HasSubstr("Failed to locate the product JSON key. Manifest: {}"));
}

}  // namespace
}  // namespace tavrel::content_system::internals
