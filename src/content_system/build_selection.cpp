#include "content_system/build_selection.h"

#include <fmt/format.h>

#include "compression/compression.h"
#include "content_system/generation2_manifests.h"
#include "content_system/hash_derived_uri.h"
#include "content_system_base/advanced_access_retriever.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/request_sender.h"

namespace tavrel::content_system::build_selection {
namespace {

// Installation and update follow the same rules today; the two entry points let them part
// without touching callers.
const Build& buildSelectionChoose(const BuildsList& builds, const fundamentals::Optional<std::string>& branch,
                                  const fundamentals::Optional<std::uint64_t>& buildId,
                                  content_system_base::AdvancedAccessRetrieverInterface& access) {
  const auto& productId = builds.productId();
  if (builds.allBuilds().empty()) {
    throw BuildSelectionError("Failed to fetch builds list for product " + productId.str(),
                              RemoteManifestStatus::NoBuilds);
  }
  // Asked once, and only when a non-public build would otherwise be taken.
  fundamentals::Optional<bool> advancedAccess;
  for (const auto& build : builds.allBuilds()) {
    if (build.branch != branch || (buildId && build.buildId != *buildId)) {
      continue;
    }
    if (build.isPublic) {
      return build;
    }
    if (!advancedAccess) {
      advancedAccess = access.hasAdvancedAccess(productId);
    }
    if (*advancedAccess) {
      return build;
    }
  }
  const std::string branchText = branch ? "branch \"" + *branch + "\"" : std::string("the default branch");
  const std::string message =
      buildId ? fmt::format("Build {} of product {} is not available on {}.", *buildId, productId.str(), branchText)
              : fmt::format("No build of product {} is available on {}.", productId.str(), branchText);
  throw BuildSelectionError(message, RemoteManifestStatus::NoMatchingBuild);
}

}  // namespace

const Build& selectBuildForInstallation(const BuildsList& builds, const fundamentals::Optional<std::string>& branch,
                                        const fundamentals::Optional<std::uint64_t>& buildId,
                                        content_system_base::AdvancedAccessRetrieverInterface& access) {
  return buildSelectionChoose(builds, branch, buildId, access);
}

const Build& selectBuildForUpdate(const BuildsList& builds, const fundamentals::Optional<std::string>& branch,
                                  const fundamentals::Optional<std::uint64_t>& buildId,
                                  content_system_base::AdvancedAccessRetrieverInterface& access) {
  return buildSelectionChoose(builds, branch, buildId, access);
}

std::string ProductBuildSelector::fetchSelectedManifest(const Build& build,
                                                        const fundamentals::ProductId& productId) const {
  const std::string& url = build.manifestUrls.at(0);
  if (build.generation != 2) {
    return internals::downloadSingleRepository(sender_, abort_, fundamentals::PauseSignal::nonPauseable_, url);
  }
  const auto expectedMd5 = internals::parseHashDerivedUri(url).hash;
  const auto bytes =
      internals::downloadSingleRepository(sender_, abort_, fundamentals::PauseSignal::nonPauseable_, url);
  if (abort_) return {};
  const auto actualMd5 = hashing::md5StringHasher(bytes);
  if (actualMd5 != expectedMd5) {
    throw content_system_base::ManifestHashError(
        fmt::format("Repository manifest of product {} build {} did not match its hash. Expected: {} Actual: {}",
                    productId.str(), build.buildId, expectedMd5, actualMd5));
  }
  return compression::decompress(bytes);
}

}  // namespace tavrel::content_system::build_selection
