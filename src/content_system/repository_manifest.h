#pragma once
// A product's cached generation-2 repository manifest: the text last downloaded, the hash that
// named it and what it parses to. A retrieval compares the hash of the selected build's link
// with `hash()` and downloads the manifest again only when they differ.
//
//   RepositoryManifest repository(productId);
//   if (repository.hash() != linkHash) repository.setManifest(downloadedText, linkHash);
//   for (const auto& depot : repository.depots().values()) ...

#include <string>

#include "fundamentals/product_id.h"
#include "json/object.h"

namespace tavrel::content_system {

class RepositoryManifest {
public:
  explicit RepositoryManifest(fundamentals::ProductId productId) : productId_(std::move(productId)) {}

  const fundamentals::ProductId& productId() const { return productId_; }
  // Empty until a manifest was set.
  const std::string& hash() const { return hash_; }
  const std::string& manifest() const { return manifest_; }
  const json::Object& object() const { return object_; }
  const json::Array<json::Object>& depots() const { return depots_; }

  // Parses the text as a generation-2 repository manifest and keeps both; throws `TracedError`
  // when either is empty and the parser's errors when it does not parse, leaving the cache as
  // it was.
  void setManifest(const std::string& manifest, const std::string& hash);

private:
  fundamentals::ProductId productId_;
  std::string hash_;
  std::string manifest_;
  json::Object object_;
  json::Array<json::Object> depots_;
};

}  // namespace tavrel::content_system
