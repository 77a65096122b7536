#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/generation1_manifests.h"
#include "content_system/product_contents.h"
#include "content_system/server_problem_error.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system/tests/retrieval_test_files.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::content_system::internals::generation1 {
namespace {

using content_system_base::ManifestDeserializationError;
using content_system_base::ManifestParsingError;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using testing_support::pid;

json::Object entry(const std::string& text) { return *json::Object::parse(text); }

std::unique_ptr<content_system_base::ProductContentFile> converted(
    const std::string& text, fundamentals::Optional<std::string> targetDirectory = fundamentals::nullopt) {
  return toProductContentFile(entry(text), {{"1", "/support/1/setup.exe", "/S"}}, targetDirectory);
}

template <typename Kind>
const Kind& as(const std::unique_ptr<content_system_base::ProductContentFile>& file) {
  const auto* kind = dynamic_cast<const Kind*>(file.get());
  EXPECT_NE(nullptr, kind) << typeid(*file).name();
  return *kind;
}

TEST(Generation1FileEntryTest, EntriesBecomeFilesDirectoriesLinksAndDependencyFiles) {
  const auto file = converted(R"({"path": "/bin/game", "size": 10, "hash": "h", "url": "1/blob", "offset": 40,
                                  "executable": true, "hidden": []})");
  const auto& game = as<content_system_base::GameFile>(file);
  EXPECT_EQ("bin/game", game.installPathFileName());
  EXPECT_TRUE(game.attributes.executable);
  EXPECT_FALSE(game.attributes.hidden);
  ASSERT_EQ(1u, game.chunks().size());
  EXPECT_EQ("1/blob", game.chunks()[0].downloadUrl);
  EXPECT_EQ(40u, game.chunks()[0].offsetInDownloadLocation);

  const auto empty = converted(R"({"path": "empty", "size": 0})");
  EXPECT_EQ(hashing::md5HashOfEmptyFile, empty->md5());
  EXPECT_TRUE(as<content_system_base::GameFile>(empty).chunks().empty());

  EXPECT_EQ("readme.txt", as<content_system_base::SupportFile>(
                              converted(R"({"path": "support/readme.txt", "size": 0, "support": true})"))
                              .installPathFileName());
  EXPECT_EQ("/S", as<content_system_base::ExecutableSupportFile>(
                      converted(R"({"path": "app/setup.exe", "size": 0, "support": true})"))
                      .arguments());
  EXPECT_EQ("support/", as<content_system_base::SupportDirectory>(
                            converted(R"({"path": "support", "directory": true, "support": true})"))
                            .installPathFileName());
  EXPECT_EQ("lib/current", as<content_system_base::SymbolicLink>(
                               converted(R"({"path": "lib/current", "symlinkType": true, "target": "v2"})"))
                               .installPathFileName());

  const auto dependency =
      converted(R"({"path": "sub/vc.exe", "size": 3, "hash": "h", "url": "u", "offset": 0, "sha256": "s"})",
                std::string("__redist/MSVC"));
  EXPECT_EQ("sub/__redist/MSVC/vc.exe", dependency->installPathFileName());
  EXPECT_EQ(std::string("s"), as<content_system_base::DependencyFile>(dependency).sha256);
  EXPECT_EQ("__redist/MSVC/a",
            converted(R"({"path": "a", "directory": true})", std::string("__redist/MSVC"))->installPathFileName());
}

TEST(Generation1FileEntryTest, ForbiddenCombinationsAndEscapingPathsFail) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"path": "d", "directory": true, "hidden": true})",
       R"(The strong type does not support installed file attributes. JSON Contents: {"directory":true,"hidden":true,"path":"d"})"},
      {R"({"path": "l", "symlinkType": true, "support": true, "target": "x"})",
       "Symbolic links in support folders are not supported JSON Contents: "},
      {R"({"hash": "h"})", "Failed to determine the supplied type of ProductContentFile.  JSON Contents: "},
      {R"({"path": "../outside", "size": 0})", "leaves the game folder"},
      {R"({"path": "l", "symlinkType": true, "target": "../../x"})", "points outside the game folder"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { converted(text); }), HasSubstr(message)) << text;
  }
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>(
                  [] { converted(R"({"path": "l", "symlinkType": true, "target": "x"})", std::string("__redist/X")); }),
              HasSubstr("Symbolic links in dependencies are not supported."));
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>(
                  [] { converted(R"({"path": "a", "size": 0})", std::string("../../Library")); }),
              HasSubstr("leaves the game folder"));
}

TEST(Generation1ManifestTest, RepositoryManifestGivesDepotsAndAppFolder) {
  const auto manifest = parseManifest(R"({"product": {"depots": [{"manifest": "a"}], "installDirectory": "Foo"}})");
  EXPECT_EQ("Foo.app", manifest.installDirectory);
  EXPECT_EQ(1u, manifest.depots.size());
  EXPECT_THAT(test_support::messageOf<ManifestDeserializationError>([] { parseManifest("{"); }),
              HasSubstr("Failed to deserialize the JSON. Manifest: {"));
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([] { parseManifest(R"({"product": {"depots": []}})"); }),
              HasSubstr("Failed to locate the install directory JSON key. Manifest: "));
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([] { parseManifest("{}"); }),
              HasSubstr("Failed to locate the product JSON key."));
}

class Generation1DepotTest : public ::testing::Test {
protected:
  void fill(const std::string& depot, ProductContents& contents) {
    http::testing_support::runOffMainThread([&] {
      fetchAndParseDepotFile(farm_.manager(), abort_, pause_, entry(depot), 123, {}, contents);
      return 0;
    });
  }

  testing_support::CdnFarm farm_{0};
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

TEST_F(Generation1DepotTest, SharedDepotFilesGoToEveryListedProductThroughTheSecureLink) {
  farm_.contentSystem().route(
      "GET", "/open_link",
      test_support::CannedResponse{.body = R"({"link": ")" + farm_.contentSystem().url("/secure/1") + R"("})"});
  farm_.contentSystem().route(
      "GET", "/secure/1/depot.json",
      test_support::CannedResponse{
          .body = R"({"depot": {"files": [{"path": "a", "size": 0}, {"path": "b", "size": 0}]}})"});
  ProductContents contents(pid("1"), 5, 1, fundamentals::nullopt);
  fill(R"({"manifest": "depot.json", "gameIDs": ["9", "1", "9"]})", contents);
  EXPECT_EQ(2u, contents.baseFiles().size());
  EXPECT_EQ(2u, contents.dlcs().at(pid("9")).size());
  EXPECT_EQ("path=manifests/1/osx/123", farm_.contentSystem().requests("/open_link").at(0).query);

  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { fill(R"({"gameIDs": ["1"]})", contents); }),
              HasSubstr("Failed to locate the manifest or redist JSON key."));
  farm_.contentSystem().route("GET", "/secure/1/nofiles.json",
                              test_support::CannedResponse{.body = R"({"depot": {}})"});
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>(
                  [&] { fill(R"({"manifest": "nofiles.json", "gameIDs": ["1"]})", contents); }),
              HasSubstr("Failed to locate the \"files\" JSON key."));
  farm_.contentSystem().route("GET", "/open_link", test_support::CannedResponse{.status = 403});
  EXPECT_EQ("Http error, response code: 403", test_support::messageOf<ServerProblemError>([&] {
              fill(R"({"manifest": "depot.json", "gameIDs": ["1"]})", contents);
            }));
}

std::vector<std::string> dependencyPaths(const content_system_base::ZarnSuppliedDependency& dependency) {
  std::vector<std::string> paths;
  for (const auto& file : dependency) paths.push_back(file->installPathFileName());
  return paths;
}

TEST_F(Generation1DepotTest, RedistributablesBecomeDependenciesWhoseInstallerMayLieInAnyDepotFile) {
  auto& backend = farm_.contentSystem();
  backend.route("GET", "/redists/repository",
                test_support::CannedResponse{.body = R"({"repository_manifest": ")" +
                                                     backend.url("/redists/repo.json") + R"("})"});
  backend.route("GET", "/redists/repo.json",
                test_support::CannedResponse{.body = R"({"product": {"timestamp": 77, "depots": [
                    {"manifest": "vc1", "gameIDs": ["MSVC"]}, {"manifest": "vc2", "gameIDs": ["Other", "MSVC"]}]}})"});
  backend.route("GET", "/open_link",
                test_support::CannedResponse{.body = R"({"link": ")" + backend.url("/redist-secure") + R"("})"});
  backend.route("GET", "/redist-secure/vc1",
                test_support::CannedResponse{.body = R"({"depot": {"files": [{"path": "a.dll", "size": 0}]}})"});
  backend.route("GET", "/redist-secure/vc2",
                test_support::CannedResponse{.body = R"({"depot": {"files": [{"path": "setup.exe", "size": 0}]}})"});

  ProductContents contents(pid("1"), 5, 1, fundamentals::nullopt);
  fill(R"({"redist": "MSVC", "executable": "__redist/MSVC/./setup.exe", "argument": "/q"})", contents);
  ASSERT_EQ(1u, contents.dependencies().size());
  const auto& dependency = contents.dependencies().front();
  EXPECT_THAT(dependencyPaths(dependency), ElementsAre("__redist/MSVC/a.dll", "__redist/MSVC/setup.exe"));
  EXPECT_EQ("/q", dependency.executableArguments);
  EXPECT_EQ("path=redists/manifests/77", backend.requests("/open_link").at(0).query);

  test_support::LogCapture log;
  fill(R"({"redist": "MSVC", "targetDir": "/deps/vc"})", contents);
  ASSERT_EQ(1u, contents.dependencies().size());
  EXPECT_THAT(log.lines(), HasSubstr("Duplicate dependency MSVC detected in product 1; ignoring"));

  ProductContents other(pid("1"), 5, 1, fundamentals::nullopt);
  fill(R"({"redist": "Other", "targetDir": "/deps/vc"})", other);
  EXPECT_THAT(dependencyPaths(other.dependencies().at(0)), ElementsAre("deps/vc/setup.exe"));

  EXPECT_EQ("Unable to find matching executable dependency file for MSVC.",
            test_support::messageOf<ManifestParsingError>(
                [&] { fill(R"({"redist": "MSVC", "executable": "__redist/MSVC/none.exe"})", other); }));
  EXPECT_EQ("Unable to find matching executable dependency file for Unlisted.",
            test_support::messageOf<ManifestParsingError>(
                [&] { fill(R"({"redist": "Unlisted", "executable": "__redist/Unlisted/setup.exe"})", other); }));
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>(
                  [&] { fill(R"({"redist": "Evil", "targetDir": "../../Library"})", other); }),
              HasSubstr("leaves the game folder"));
}

}  // namespace
}  // namespace tavrel::content_system::internals::generation1
