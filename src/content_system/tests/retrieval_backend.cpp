#include "content_system/tests/retrieval_backend.h"

#include <memory>

#include "compression/compression.h"
#include "content_system/generation2_manifests.h"
#include "hashing/hashing.h"
#include "security/rsa.h"
#include "security/signature.h"

namespace tavrel::content_system::testing_support {

namespace {

const security::RsaPrivateKey& signingKey() {
  static const auto key = [] {
    auto [privateKey, publicKey] = security::makeRsaKey(2048);
    setDepotManifestPublicKey(publicKey);
    return std::make_unique<security::RsaPrivateKey>(privateKey);
  }();
  return *key;
}

std::string hashPath(const std::string& md5) { return md5.substr(0, 2) + "/" + md5.substr(2, 2) + "/" + md5; }

}  // namespace

std::vector<std::string> installPaths(const content_system_base::ProductContentFiles& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file->installPathFileName());
  return paths;
}

RetrievalBackend::RetrievalBackend() { signingKey(); }

std::string RetrievalBackend::publishBytes(const std::string& bytes) {
  const auto md5 = hashing::md5StringHasher(bytes);
  backend().route("GET", "/manifests/" + hashPath(md5), test_support::CannedResponse{.body = bytes});
  return md5;
}

std::string RetrievalBackend::publishManifest(const std::string& json) {
  return publishBytes(compression::compress(json));
}

std::string RetrievalBackend::manifestUrl(const std::string& md5) {
  return backend().url("/manifests/" + hashPath(md5));
}

std::string RetrievalBackend::fileItem(const std::string& path, const std::string& flags) {
  const auto md5 = hashing::md5StringHasher(path);
  return R"({"type": "DepotFile", "path": ")" + path + R"(", "flags": [)" + flags + R"(], "chunks": [{"md5": ")" + md5 +
         R"(", "size": 1, "compressedMd5": "c)" + md5 + R"(", "compressedSize": 9}]})";
}

std::string RetrievalBackend::publishDepot(const std::vector<std::string>& paths) {
  std::string items;
  for (const auto& path : paths) items += (items.empty() ? "" : ", ") + fileItem(path);
  return publishManifest(R"({"depot": {"items": [)" + items + "]}}");
}

std::string RetrievalBackend::publishDownloadableDepot(const std::string& productId,
                                                       const std::vector<std::pair<std::string, std::string>>& files) {
  std::string items;
  CdnObjects objects;
  for (const auto& [path, content] : files) {
    const auto compressed = compression::compress(content);
    const auto compressedMd5 = hashing::md5StringHasher(compressed);
    objects[hashPath(compressedMd5)] = compressed;
    const auto md5 = hashing::md5StringHasher(content);
    items += (items.empty() ? "" : ", ") + std::string(R"({"type": "DepotFile", "path": ")") + path +
             R"(", "chunks": [{"md5": ")" + md5 + R"(", "size": )" + std::to_string(content.size()) +
             R"(, "compressedMd5": ")" + compressedMd5 + R"(", "compressedSize": )" +
             std::to_string(compressed.size()) + "}]}";
  }
  farm_.publish(productId, objects);
  farm_.answerSecureLinks(productId, {farm_.urlEntry(0, productId, {.name = "edge"})});
  return publishManifest(R"({"depot": {"items": [)" + items + "]}}");
}

std::string RetrievalBackend::productDepot(const std::string& productId, const std::string& manifestMd5,
                                           const std::string& languages, const std::string& os,
                                           const std::string& bitness) {
  return R"({"productId": ")" + productId + R"(", "size": 1, "manifest": ")" + manifestMd5 + R"(", "languages": )" +
         languages + R"(, "os": )" + os + R"(, "osBitness": )" + bitness + "}";
}

std::string RetrievalBackend::publishDependency(const std::string& id, const std::string& items, const std::string& os,
                                                const std::string& bitness, bool badSignature) {
  const auto bytes = compression::compress(R"({"depot": {"items": [)" + items + "]}}");
  const auto md5 = hashing::md5StringHasher(bytes);
  backend().route("GET", "/dependencies-meta/" + hashPath(md5), test_support::CannedResponse{.body = bytes});
  auto signature = security::sign(badSignature ? bytes + "x" : bytes, signingKey()).encoded();
  for (auto at = signature.find('\n'); at != std::string::npos; at = signature.find('\n', at + 2))
    signature.replace(at, 1, "\\n");
  return R"({"dependencyId": ")" + id + R"(", "size": 1, "manifest": ")" + md5 + R"(", "signature": ")" + signature +
         R"(", "languages": ["*"], "os": )" + os + R"(, "osBitness": )" + bitness +
         R"(, "executable": {"path": "__redist/)" + id + R"(/setup", "arguments": "/quiet"}})";
}

void RetrievalBackend::serveDependencyRepository(const std::vector<std::string>& depots) {
  std::string list;
  for (const auto& depot : depots) list += (list.empty() ? "" : ", ") + depot;
  backend().fileRoute("/cdn/dependencies/repository", compression::compress(R"({"depots": [)" + list + "]}"));
  backend().route("GET", "/dependencies/repository",
                  test_support::CannedResponse{.body = R"({"urls": [{"endpoint_name": "local", "url_format": ")" +
                                                       backend().url("/cdn/dependencies/repository") +
                                                       R"(", "priority": 1, "max_fails": 2, "fallback_only": false,
                                                       "supports_generation": [2]}]})"});
  backend().route(
      "GET", "/open_link",
      test_support::CannedResponse{.body = R"({"link": ")" + backend().url("/dependencies-meta") + R"("})"});
}

std::size_t RetrievalBackend::repositoryRequests() { return backend().requests("/dependencies/repository").size(); }

std::string RetrievalBackend::build(std::uint64_t buildId, const std::string& md5, int generation,
                                    const std::string& extra) {
  const auto url = generation == 2 ? manifestUrl(md5) : backend().url("/gen1/" + md5);
  return R"({"build_id": ")" + std::to_string(buildId) + R"(", "generation": )" + std::to_string(generation) +
         R"(, "version_name": "v)" + std::to_string(buildId) + R"(", "urls": [{"url_format": ")" + url + R"("}])" +
         extra + "}";
}

void RetrievalBackend::serveBuilds(const std::string& productId, const std::vector<std::string>& builds) {
  std::string items;
  for (const auto& entry : builds) items += (items.empty() ? "" : ", ") + entry;
  backend().route("GET", "/products/" + productId + "/os/osx/builds",
                  test_support::CannedResponse{.body = R"({"items": [)" + items + "]}"});
}

}  // namespace tavrel::content_system::testing_support
