#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "compression/compression.h"
#include "content_system/depot.h"
#include "content_system/generation2_manifests.h"
#include "content_system/product_contents.h"
#include "content_system/server_problem_error.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/bad_optional_access.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"
#include "security/rsa.h"
#include "security/signature.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::content_system::internals {
namespace {

using content_system_base::ManifestDeserializationError;
using content_system_base::ManifestHashError;
using content_system_base::ManifestParsingError;
using content_system_base::generation2::ProductContentFileType;
using ::testing::HasSubstr;

// A content system whose CDN path "/manifests" serves what the tests publish, by hash.
class Generation2ManifestTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    auto [privateKey, publicKey] = security::makeRsaKey(2048);
    signingKey_ = new security::RsaPrivateKey(privateKey);
    setDepotManifestPublicKey(publicKey);
  }
  static void TearDownTestSuite() { delete signingKey_; }

  // Stores the bytes under their MD5's hash-derived path; returns the MD5.
  std::string publish(const std::string& bytes) {
    const auto md5 = hashing::md5StringHasher(bytes);
    farm_.contentSystem().route("GET", "/manifests/" + md5.substr(0, 2) + "/" + md5.substr(2, 2) + "/" + md5,
                                test_support::CannedResponse{.body = bytes});
    return md5;
  }
  std::string publishManifest(const std::string& json) { return publish(compression::compress(json)); }
  std::string manifestUrl(const std::string& md5) const {
    return farm_.contentSystem().url("/manifests/" + md5.substr(0, 2) + "/" + md5.substr(2, 2) + "/" + md5);
  }
  std::string baseUrl() const { return farm_.contentSystem().url("/manifests"); }

  fundamentals::Optional<ManifestFetchResult> fetch(const std::string& url, const std::string& md5,
                                                    const fundamentals::Optional<security::Signature>& signature) {
    return http::testing_support::runOffMainThread([&] {
      return fetchDecompressVerifyAndDeserializeManifestFile(farm_.manager(), abort_, pause_, url, md5, signature);
    });
  }

  ProductDepot depot(const std::string& productId, const std::string& manifest) const {
    return ProductDepot(*json::Object::parse(R"({"productId": ")" + productId + R"(", "size": 1, "manifest": ")" +
                                             manifest + R"(", "languages": ["*"]})"));
  }

  void fill(ProductContents& contents, const ProductDepot& productDepot,
            ProductContentFileType type = ProductContentFileType::Game,
            fundamentals::Optional<content_system_base::DiffPatchAlgorithm> algorithm = fundamentals::nullopt,
            const std::vector<content_system_base::SupportInfo>& support = {}) {
    http::testing_support::runOffMainThread([&] {
      generation2::fetchAndParseDepotFile(farm_.manager(), abort_, pause_, productDepot, baseUrl(), support, contents,
                                          type, algorithm);
      return 0;
    });
  }

  // The first error of parsing a depot manifest with these items.
  template <typename E>
  std::string itemError(
      const std::string& items, ProductContentFileType type = ProductContentFileType::Game,
      fundamentals::Optional<content_system_base::DiffPatchAlgorithm> algorithm = fundamentals::nullopt) {
    ProductContents contents(fundamentals::ProductId(std::string("1")), 5, 2, fundamentals::nullopt);
    const auto md5 = publishManifest(R"({"depot": {"items": [)" + items + "]}}");
    return test_support::messageOf<E>([&] { fill(contents, depot("1", md5), type, algorithm); });
  }

  static security::RsaPrivateKey* signingKey_;
  mutable testing_support::CdnFarm farm_{0};
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

security::RsaPrivateKey* Generation2ManifestTest::signingKey_ = nullptr;

const std::string fileChunk =
    R"({"md5": "c4ca4238a0b923820dcc509a6f75849b", "size": 1, "compressedMd5": "aa", "compressedSize": 9})";

TEST_F(Generation2ManifestTest, ChecksRunHashThenSignatureThenInflateThenParse) {
  const std::string json = R"({"depot": {"items": []}})";
  const auto bytes = compression::compress(json);
  const auto md5 = publish(bytes);
  const auto good = security::sign(bytes, *signingKey_);
  const auto wrong = security::sign(bytes + "x", *signingKey_);

  const auto fetched = fetch(manifestUrl(md5), md5, good);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(bytes, fetched->bytes);
  EXPECT_TRUE(fetched->manifest.has("depot"));

  // A changed body fails on its hash before the (also wrong) signature is looked at.
  const auto tampered = publish(bytes + "!");
  EXPECT_THAT(test_support::messageOf<ManifestHashError>([&] { fetch(manifestUrl(tampered), md5, wrong); }),
              HasSubstr("Manifest hash did not match expected hash. Expected: " + md5 + " Actual: " + tampered));
  std::string upper = md5;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_THROW(fetch(manifestUrl(md5), upper, fundamentals::nullopt), ManifestHashError);

  EXPECT_EQ("Depot manifest '" + md5 + "' has invalid signature!",
            test_support::messageOf<ManifestParsingError>([&] { fetch(manifestUrl(md5), md5, wrong); }));

  // Signed bytes that are not zlib are refused only after both checks passed.
  const std::string plain = "not zlib";
  const auto plainMd5 = publish(plain);
  EXPECT_THROW(fetch(manifestUrl(plainMd5), plainMd5, security::sign(plain, *signingKey_)),
               compression::FailedDecompressionError);
  const auto notJson = publishManifest("{depot");
  EXPECT_THAT(test_support::messageOf<ManifestDeserializationError>(
                  [&] { fetch(manifestUrl(notJson), notJson, fundamentals::nullopt); }),
              HasSubstr("Failed to deserialize the depot JSON. Manifest: {depot"));
}

TEST_F(Generation2ManifestTest, MissingFilesAndAbortsGiveErrorsOrNothing) {
  const auto absent = std::string("0123456789abcdef0123456789abcdef");
  EXPECT_THAT(
      test_support::messageOf<ServerProblemError>([&] { fetch(manifestUrl(absent), absent, fundamentals::nullopt); }),
      HasSubstr("Server responded with code '404'"));
  const auto md5 = publishManifest(R"({"depot": {"items": [{"type": "DepotDirectory", "path": "a"}]}})");
  abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  EXPECT_FALSE(fetch(manifestUrl(md5), md5, fundamentals::nullopt));
  ProductContents contents(fundamentals::ProductId(std::string("1")), 5, 2, fundamentals::nullopt);
  fill(contents, depot("1", md5));
  EXPECT_EQ(0u, contents.filesCount());
}

TEST_F(Generation2ManifestTest, RepositoryManifestsGiveDepotsInstallDirectoryAndInterpreterFlag) {
  const auto manifest = generation2::parseManifest(
      R"({"depots": [{"productId": "1"}], "installDirectory": "/Game Dir", "scriptInterpreter": true})");
  EXPECT_EQ(1u, manifest.depots.size());
  EXPECT_EQ("/Game Dir", manifest.installDirectory);
  EXPECT_TRUE(manifest.scriptInterpreter);
  EXPECT_FALSE(generation2::parseManifest(R"({"depots": [], "installDirectory": "d"})").scriptInterpreter);
  EXPECT_FALSE(generation2::parseManifest(R"({"depots": [], "installDirectory": "d", "scriptInterpreter": null})")
                   .scriptInterpreter);
  EXPECT_FALSE(generation2::parseManifest(R"({"depots": [], "installDirectory": "d", "scriptInterpreter": {}})")
                   .scriptInterpreter);

  EXPECT_THAT(test_support::messageOf<ManifestDeserializationError>([] { generation2::parseManifest("[oops"); }),
              HasSubstr("Failed to deserialize the JSON. Manifest: [oops"));
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>(
                  [] { generation2::parseManifest(R"({"depots": [], "installDirectory": null})"); }),
              HasSubstr("JSON Field 'installDirectory' is null (or does not exist). Game manifest: "));
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>(
                  [] { generation2::parseManifest(R"({"depots": 3, "installDirectory": "d"})"); }),
              HasSubstr("Failed parsing product manifest: "));
}

TEST_F(Generation2ManifestTest, DepotItemsBecomeContentFilesInOrder) {
  const auto md5 = publishManifest(R"({"depot": {
      "smallFilesContainer": {"chunks": [)" +
                                   fileChunk + R"(]},
      "items": [
        {"type": "DepotFile", "path": "/bin/game", "md5": "f1", "sha256": "s1", "flags": ["executable"],
         "chunks": [)" + fileChunk +
                                   "," + R"({"md5": "x", "size": 4, "compressedMd5": "y", "compressedSize": 4}]},
        {"type": "DepotFile", "path": "one", "chunks": [)" +
                                   fileChunk + R"(], "sfcRef": {"offset": 3, "size": 1}},
        {"type": "DepotFile", "path": "empty", "chunks": []},
        {"type": "DepotFile", "path": "setup.exe", "flags": ["support", "hidden"], "chunks": []},
        {"type": "DepotFile", "path": "readme", "flags": ["support"], "chunks": []},
        {"type": "DepotDirectory", "path": "saves"},
        {"type": "DepotLink", "path": "lib/current", "target": "../bin/game"}]}})");
  ProductContents contents(fundamentals::ProductId(std::string("1")), 5, 2, fundamentals::nullopt);
  test_support::LogCapture log;
  fill(contents, depot("1", md5), ProductContentFileType::Game, fundamentals::nullopt,
       {{"1", "/support/1/setup.exe", "/quiet"}});
  EXPECT_THAT(log.lines(), HasSubstr("Found 7 file(s) for product 1 depot " + md5));

  const auto& files = contents.baseFiles();
  ASSERT_EQ(8u, files.size());
  const auto* container = dynamic_cast<const content_system_base::SmallFilesContainer*>(files[0].get());
  ASSERT_NE(nullptr, container);
  EXPECT_EQ("c4ca4238a0b923820dcc509a6f75849b", container->md5());

  const auto* game = dynamic_cast<const content_system_base::GameFile*>(files[1].get());
  ASSERT_NE(nullptr, game);
  EXPECT_EQ("bin/game", game->installPathFileName());
  EXPECT_EQ("f1", game->md5());
  EXPECT_EQ(5u, game->fileSize());
  EXPECT_EQ(1u, game->chunks().at(1).offsetInInstallLocation);
  EXPECT_TRUE(game->attributes.executable);

  const auto* one = dynamic_cast<const content_system_base::GameFile*>(files[2].get());
  EXPECT_EQ("c4ca4238a0b923820dcc509a6f75849b", one->md5());
  EXPECT_FALSE(one->sha256);
  ASSERT_TRUE(one->sfcReference());
  EXPECT_EQ(3u, one->sfcReference()->offset);

  EXPECT_EQ(hashing::md5HashOfEmptyFile, files[3]->md5());
  EXPECT_EQ(hashing::sha256HashOfEmptyFile, dynamic_cast<const content_system_base::GameFile&>(*files[3]).sha256);
  const auto* executable = dynamic_cast<const content_system_base::ExecutableSupportFile*>(files[4].get());
  ASSERT_NE(nullptr, executable);
  EXPECT_EQ("/quiet", executable->arguments());
  EXPECT_TRUE(executable->attributes.hidden);
  EXPECT_NE(nullptr, dynamic_cast<const content_system_base::SupportFile*>(files[5].get()));
  EXPECT_EQ(nullptr, dynamic_cast<const content_system_base::ExecutableSupportFile*>(files[5].get()));
  EXPECT_NE(nullptr, dynamic_cast<const content_system_base::GameDirectory*>(files[6].get()));
  const auto* link = dynamic_cast<const content_system_base::SymbolicLink*>(files[7].get());
  ASSERT_NE(nullptr, link);
  EXPECT_EQ("../bin/game", link->target());
}

TEST_F(Generation2ManifestTest, DlcDepotsFillTheirOwnGroupAndDiffDepotsNeedTheirAlgorithm) {
  const auto md5 = publishManifest(R"({"depot": {"items": [{"type": "DepotDirectory", "path": "dlc"}]}})");
  ProductContents contents(fundamentals::ProductId(std::string("1")), 5, 2, fundamentals::nullopt);
  test_support::LogCapture log;
  fill(contents, depot("77", md5));
  EXPECT_THAT(log.lines(), HasSubstr("Found 1 file(s) for product 1 (DLC 77) depot " + md5));
  EXPECT_TRUE(contents.baseFiles().empty());
  EXPECT_EQ(1u, contents.dlcs().at(fundamentals::ProductId(std::string("77"))).size());

  const std::string diff =
      R"({"type": "DepotDiff", "md5": "d1", "md5_source": "s", "path_source": "a", "md5_target": "t",
          "path_target": "b", "chunks": [)" +
      fileChunk + "]}";
  const auto diffMd5 = publishManifest(R"({"depot": {"items": [)" + diff + "]}}");
  ProductContents patches(fundamentals::ProductId(std::string("1")), 5, 2, fundamentals::nullopt);
  fill(patches, depot("1", diffMd5), ProductContentFileType::DiffPatch,
       content_system_base::DiffPatchAlgorithm::Xdelta3);
  const auto* patch = dynamic_cast<const content_system_base::DiffPatchFile*>(patches.baseFiles().at(0).get());
  ASSERT_NE(nullptr, patch);
  EXPECT_EQ("d1", patch->installPathFileName());
  EXPECT_EQ("s", patch->sourceFileHash);
  EXPECT_EQ("b", patch->targetFilePath());
  EXPECT_EQ("Optional has no value.", itemError<fundamentals::BadOptionalAccess>(diff));
}

TEST_F(Generation2ManifestTest, MalformedItemsFailTheManifest) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"type": "DepotFile", "path": "a", "chunks": [], "flags": ["magic"]})",
       "Unrecognized ProductContentFile flag: magic"},
      {R"({"type": "DepotBlob", "path": "a"})", "Failed to determine the supplied type of ProductContentFile. File: "},
      {R"({"type": "DepotFile", "path": "a", "chunks": [], "sfcRef": {"offset": 0, "size": 1}})",
       "Missing 'SmallFilesContainer' for 'sfcRef' for file a."},
      {R"({"type": "DepotFile", "path": "a", "chunks": [)" + fileChunk + "," + fileChunk + "]}",
       "Game depot file entry lacks 'md5' and has wrong number of chunks: "},
      {R"({"type": "DepotFile", "path": "a"})", "JSON Field 'chunks' is null (or does not exist). File object: "},
      {R"({"type": "DepotFile", "path": "a", "chunks": [{"md5": "m", "size": 1}]})",
       "JSON Field 'compressedMd5' is null (or does not exist). File chunk: "},
      {R"({"type": "DepotFile", "path": "a", "chunks": [{"md5": "m", "size": "big", "compressedMd5": "c", "compressedSize": 1}]})",
       "Game depot file entry failed parsing: "},
      {R"({"type": "DepotLink", "path": "a", "target": "b", "flags": ["support"]})",
       "Symbolic links in support files are not supported. File: "},
      // Paths from the network never leave the game folder.
      {R"({"type": "DepotFile", "path": "../../.ssh/authorized_keys", "chunks": []})", "leaves the game folder"},
      {R"({"type": "DepotFile", "path": "//etc/passwd", "chunks": []})", "is absolute"},
      {R"({"type": "DepotDirectory", "path": "a/../../b"})", "leaves the game folder"},
      {R"({"type": "DepotLink", "path": "a/link", "target": "../../outside"})", "points outside the game folder"},
      {R"({"type": "DepotLink", "path": "link", "target": "/etc/passwd"})", "points outside the game folder"},
  };
  for (const auto& [item, message] : cases) {
    EXPECT_THAT(itemError<ManifestParsingError>(item), HasSubstr(message)) << item;
  }
  EXPECT_THAT(itemError<ManifestParsingError>(R"({"type": "DepotLink", "path": "a", "target": "b"})",
                                              ProductContentFileType::Dependency),
              HasSubstr("Symbolic links in dependencies are not supported. File: "));
  EXPECT_THAT(
      itemError<ManifestParsingError>(R"({"type": "DepotDirectory", "path": "a"})", ProductContentFileType::DiffPatch,
                                      content_system_base::DiffPatchAlgorithm::Xdelta3),
      HasSubstr("Diff patch depot contains non-diff-patch files: "));
  EXPECT_THAT(itemError<ManifestParsingError>(
                  R"({"type": "DepotDiff", "md5": "d", "md5_source": "s", "path_source": "../x", "md5_target": "t",
                      "path_target": "b", "chunks": []})",
                  ProductContentFileType::DiffPatch, content_system_base::DiffPatchAlgorithm::Xdelta3),
              HasSubstr("leaves the game folder"));

  ProductContents contents(fundamentals::ProductId(std::string("1")), 5, 2, fundamentals::nullopt);
  const auto noItems = publishManifest(R"({"depot": {"smallFilesContainer": null, "items": []}})");
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { fill(contents, depot("1", noItems)); }),
              HasSubstr("JSON Field 'smallFilesContainer' is null (or does not exist). Depot object: "));
  const auto noDepot = publishManifest(R"({"items": []})");
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { fill(contents, depot("1", noDepot)); }),
              HasSubstr("JSON Field 'depot' is null (or does not exist). Depot manifest: "));
}

}  // namespace
}  // namespace tavrel::content_system::internals
