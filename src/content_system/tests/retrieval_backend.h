#pragma once
// The content system as the retrieval tests need it, on the shared local test backend: builds
// lists, repository and depot manifests stored zlib-compressed under their MD5's hash-derived
// path, the dependencies repository behind a CDN list and signed dependency manifests. The
// manifest signing key is a pair made once per test process; its public half is installed.

#include <string>
#include <vector>

#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/advanced_access_retriever.h"

namespace tavrel::content_system::testing_support {

// A user without advanced access to any product.
class NoAdvancedAccess : public content_system_base::AdvancedAccessRetrieverInterface {
public:
  bool hasAdvancedAccess(const fundamentals::ProductId&) override { return false; }
};

// The install paths of a file list, in order.
std::vector<std::string> installPaths(const content_system_base::ProductContentFiles& files);

class RetrievalBackend {
public:
  RetrievalBackend();

  test_support::TestBackend& backend() { return farm_.contentSystem(); }
  http::HttpClientManager& manager() { return farm_.manager(); }
  CdnFarm& farm() { return farm_; }

  // Stores the bytes at "/manifests/ab/cd/<md5>"; returns the MD5.
  std::string publishBytes(const std::string& bytes);
  // Stores the JSON zlib-compressed; returns the MD5 of the compressed bytes.
  std::string publishManifest(const std::string& json);
  std::string manifestUrl(const std::string& md5);

  // A depot manifest ({"depot": {"items": [...]}}) of game files with these paths; returns its MD5.
  std::string publishDepot(const std::vector<std::string>& paths);
  // A depot manifest of files with these paths and contents whose chunks CDN 0 serves through
  // the product's secure links; returns its MD5.
  std::string publishDownloadableDepot(const std::string& productId,
                                       const std::vector<std::pair<std::string, std::string>>& files);
  // A product depot record of the game manifest.
  static std::string productDepot(const std::string& productId, const std::string& manifestMd5,
                                  const std::string& languages = R"(["*"])", const std::string& os = R"(["osx"])",
                                  const std::string& bitness = R"(["64"])");

  // A dependency manifest with these items below "/dependencies-meta", signed; returns the
  // dependency depot record for the repository.
  std::string publishDependency(const std::string& id, const std::string& items, const std::string& os = R"(["osx"])",
                                const std::string& bitness = R"(["64"])", bool badSignature = false);
  // The dependencies repository (zlib-compressed behind a one-CDN list) and the folder link.
  void serveDependencyRepository(const std::vector<std::string>& depots);
  std::size_t repositoryRequests();

  // One builds-list entry of a generation-2 build whose manifest has the MD5 `md5`.
  std::string build(std::uint64_t buildId, const std::string& md5, int generation = 2, const std::string& extra = "");
  void serveBuilds(const std::string& productId, const std::vector<std::string>& builds);

  // A plain file item of a depot manifest.
  static std::string fileItem(const std::string& path, const std::string& flags = "");

private:
  CdnFarm farm_{1};
};

}  // namespace tavrel::content_system::testing_support
