#pragma once
// What every install, update, repair and listing starts with: the product's builds list, the
// build a strategy selects from it, that build's repository manifest (a generation-2 manifest
// reused from the product's cache while its hash is unchanged) and what follows from it: the
// target contents, the latest product information, or the build and folder an installation
// would take.
//
//   ProductInformationRetrieval retrieval(abort, pause, sender);
//   auto information = retrieval.fetchInformation(productId, BuildSelectionStrategy::Installation, language,
//                                                 repository, access, nullopt, branch, password, nullopt, nullopt);
//   if (information) use(information->first, information->second);   // contents, dependency depots
//
// Synchronous on the caller's thread. Aborting gives empty results and never throws; failures
// are `BuildSelectionError`, the manifest errors and download errors. The branch password goes
// to the builds-list request only and is never logged.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content_system/install_size_estimates.h"
#include "content_system/latest_product_info.h"
#include "content_system/product_contents.h"
#include "content_system/raw_product_information.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/platform.h"

namespace tavrel::content_system_base {
class AdvancedAccessRetrieverInterface;
}

namespace tavrel::client_base {
class ExtrasId;
}

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::content_system {

class RepositoryManifest;

namespace internals {

using ProductInformation = std::pair<ProductContents, RawDependencyDepots>;

// The selected build's facts and manifest; a default value (generation 0) when aborted.
RawProductInformation fetchRawProductInformation(
    const fundamentals::ProductId& productId, BuildSelectionStrategy strategy,
    const fundamentals::Optional<std::string>& branch, const fundamentals::Optional<std::string>& branchPassword,
    const fundamentals::Optional<std::uint64_t>& buildId, const fundamentals::AbortSignal& abort,
    http::AuthenticatedRequestSender& sender, RepositoryManifest& repository,
    content_system_base::AdvancedAccessRetrieverInterface& access);

class ProductInformationRetrieval {
public:
  explicit ProductInformationRetrieval(http::AuthenticatedRequestSender& sender);
  ProductInformationRetrieval(const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
                              http::AuthenticatedRequestSender& sender);
  ProductInformationRetrieval(const fundamentals::PauseSignal& pause, http::AuthenticatedRequestSender& sender);
  ProductInformationRetrieval(const fundamentals::AbortSignal& abort, http::AuthenticatedRequestSender& sender);

  // The target contents and dependency depots of the build the strategy selects; without a
  // system or word size the running one's. Throws `ProductContentsConsistencyError` when the
  // contents name one file twice.
  fundamentals::Optional<ProductInformation> fetchInformation(
      const fundamentals::ProductId& productId, BuildSelectionStrategy strategy,
      const fundamentals::language::Language& language, RepositoryManifest& repository,
      content_system_base::AdvancedAccessRetrieverInterface& access,
      const fundamentals::Optional<std::uint64_t>& buildId, const fundamentals::Optional<std::string>& branch,
      const fundamentals::Optional<std::string>& branchPassword,
      const fundamentals::Optional<fundamentals::platform::OperatingSystem>& system,
      const fundamentals::Optional<fundamentals::platform::OsBitness>& bitness) const;

  // The build an installation would take and its installation folder; (0, "") when aborted.
  std::pair<std::uint64_t, std::string> fetchBuildIdAndInstallDirForInstallation(
      const fundamentals::ProductId& productId, const fundamentals::Optional<std::string>& branch,
      const fundamentals::Optional<std::string>& branchPassword, const fundamentals::Optional<std::uint64_t>& buildId,
      content_system_base::AdvancedAccessRetrieverInterface& access) const;

  // Names, languages, build id, updates-disabled flag and DLCs of the selected build.
  LatestProductInfo latestProductInfo(const fundamentals::ProductId& productId, BuildSelectionStrategy strategy,
                                      const fundamentals::Optional<std::string>& branch,
                                      const fundamentals::Optional<std::string>& branchPassword,
                                      const fundamentals::Optional<std::uint64_t>& buildId,
                                      RepositoryManifest& repository,
                                      content_system_base::AdvancedAccessRetrieverInterface& access) const;

  // Per language, the sizes an installation of the product and the given DLCs would take; the
  // neutral language with 0 and 0 when nothing counts, an empty map when aborted.
  SizesPerLanguage estimateInstallationSizesPerLanguage(
      const fundamentals::ProductId& productId, const std::set<fundamentals::ProductId>& dlcs,
      const fundamentals::Optional<std::string>& branch, const fundamentals::Optional<std::string>& branchPassword,
      const fundamentals::Optional<std::uint64_t>& buildId, RepositoryManifest& repository,
      content_system_base::AdvancedAccessRetrieverInterface& access) const;

  // Contents of one extra (generation 1, no build, neutral language, base files only), each
  // extras link first resolved to its download and checksum links.
  ProductContents fetchInformation(const fundamentals::ProductId& productId, const client_base::ExtrasId& extrasId,
                                   const std::vector<std::string>& extrasLinks) const;
  // The same from resolved (download link, checksum link) pairs; a file whose checksum list is
  // missing or unreadable is one chunk of the reported size without hashes.
  ProductContents fetchInformation(const fundamentals::ProductId& productId, const client_base::ExtrasId& extrasId,
                                   const std::vector<std::pair<std::string, std::string>>& links) const;
  // The extra's size from a HEAD request's "Content-Length"; never 0.
  std::uint64_t fetchExtraFileSize(const std::string& downloadLink, const fundamentals::ProductId& productId) const;

private:
  const fundamentals::AbortSignal& abort_;
  const fundamentals::PauseSignal& pause_;
  http::AuthenticatedRequestSender& sender_;
};

}  // namespace internals
}  // namespace tavrel::content_system
