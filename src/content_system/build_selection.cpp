#include "content_system/build_selection.h"

#include <fmt/format.h>

#include "content_system_base/advanced_access_retriever.h"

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

}  // namespace tavrel::content_system::build_selection
