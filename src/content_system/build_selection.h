#pragma once
// Chooses the build of a product that an installation or an update takes from its builds list.
//
//   const Build& build = build_selection::selectBuildForInstallation(list, branch, buildId, access);
//   catch (const build_selection::BuildSelectionError& error) { error.manifestStatus(); }
//
// A build is a candidate when it is on the requested branch (no branch: the default branch,
// builds without one) and is public or the user has advanced access to the product. A requested
// build id takes that candidate; otherwise the newest candidate (the list's first) is taken.
//
//   std::string manifest = ProductBuildSelector(sender, abort).fetchSelectedManifest(build, productId);

#include <cstdint>
#include <string>
#include <utility>

#include "content_system/build_preview_actions.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/optional.h"

namespace tavrel::content_system_base {
class AdvancedAccessRetrieverInterface;
}

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::content_system::build_selection {

// Why no build could be chosen.
enum class RemoteManifestStatus : std::int32_t {
  // The content system does not know the product (the builds list answered 404).
  Unknown = 0,
  // The list has builds, but none fits the branch, the build id or the user's access.
  NoMatchingBuild = 1,
  // The builds list could not be fetched or holds no build.
  NoBuilds = 2,
};

class BuildSelectionError : public content_system_base::ContentSystemError {
public:
  BuildSelectionError(std::string message, RemoteManifestStatus manifestStatus)
      : ContentSystemError(std::move(message)), manifestStatus_(manifestStatus) {}
  RemoteManifestStatus manifestStatus() const { return manifestStatus_; }

private:
  RemoteManifestStatus manifestStatus_;
};

// Both throw `BuildSelectionError` when no build fits; the result refers into `builds`.
const Build& selectBuildForInstallation(const BuildsList& builds, const fundamentals::Optional<std::string>& branch,
                                        const fundamentals::Optional<std::uint64_t>& buildId,
                                        content_system_base::AdvancedAccessRetrieverInterface& access);
const Build& selectBuildForUpdate(const BuildsList& builds, const fundamentals::Optional<std::string>& branch,
                                  const fundamentals::Optional<std::uint64_t>& buildId,
                                  content_system_base::AdvancedAccessRetrieverInterface& access);

// Downloads the repository manifest of a selected build from the first of its manifest links.
class ProductBuildSelector {
public:
  ProductBuildSelector(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort)
      : sender_(sender), abort_(abort) {}

  // The manifest's JSON text; empty when aborted. A generation-2 manifest is checked against the
  // MD5 its link names (`ManifestHashError`) and inflated; a generation-1 one is plain JSON. A
  // build without manifest links throws `std::out_of_range`; download errors pass through.
  std::string fetchSelectedManifest(const Build& build, const fundamentals::ProductId& productId) const;

private:
  http::AuthenticatedRequestSender& sender_;
  const fundamentals::AbortSignal& abort_;
};

}  // namespace tavrel::content_system::build_selection
