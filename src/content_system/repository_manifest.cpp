#include "content_system/repository_manifest.h"

#include "content_system/generation2_manifests.h"
#include "error_handling/traced_error.h"

namespace tavrel::content_system {

void RepositoryManifest::setManifest(const std::string& manifest, const std::string& hash) {
  if (manifest.empty() || hash.empty()) throw error_handling::TracedError("The repository manifest cannot be empty.");
  auto parsed = internals::generation2::parseManifest(manifest);
  object_ = std::move(parsed.manifest);
  depots_ = std::move(parsed.depots);
  manifest_ = manifest;
  hash_ = hash;
}

}  // namespace tavrel::content_system
