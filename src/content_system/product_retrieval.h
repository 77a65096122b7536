#pragma once
// The entry of installs, updates and repairs into the content system: checks that the user owns
// the product and every requested DLC, then runs one retrieval coordinator with the strategy of
// the operation and passes its progress on. Also tells which build and folder an installation
// would take.
//
//   ProductRetrieval retrieval(abort, pause, sender);
//   QObject::connect(&retrieval, &ProductRetrieval::progressEvent, ...);
//   auto result = retrieval.fetchProductForInstall({productId, language, dlcs, downloadFolder, nullopt, branch,
//                                                   password, randomization}, repository, access, licences);
//
// A release missing from the licences or not owned throws `NotAuthorizedError` before any
// request; an abort gives an empty result.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <QObject>

#include "content_system/product_retrieval_coordinator.h"
#include "fundamentals/license_status.h"

namespace tavrel::content_system {

class ProductRetrieval : public QObject {
  Q_OBJECT

public:
  using Licences = std::map<fundamentals::ProductId, fundamentals::LicenseStatus>;

  // What every operation names.
  struct Request {
    fundamentals::ProductId productId;
    fundamentals::language::Language language;
    std::set<fundamentals::ProductId> dlcs;
    std::string downloadLocation;
    fundamentals::Optional<std::uint64_t> buildId;
    fundamentals::Optional<std::string> branch;
    fundamentals::Optional<std::string> branchPassword;
    DownloadOrderRandomization randomization = DownloadOrderRandomization::Disabled;
  };

  ProductRetrieval(const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
                   http::AuthenticatedRequestSender& sender);

  ProductRetrievalResult fetchProductForInstall(const Request& request, RepositoryManifest& repository,
                                                content_system_base::AdvancedAccessRetrieverInterface& access,
                                                const Licences& licences);
  // `skipDiffPatches` is the setting that switches patching off during updates.
  ProductRetrievalResult fetchProductForUpdate(const Request& request, const std::string& installationLocation,
                                               const ProductContents& installed, bool skipDiffPatches,
                                               RepositoryManifest& repository,
                                               content_system_base::AdvancedAccessRetrieverInterface& access,
                                               const Licences& licences);
  ProductRetrievalResult fetchProductForRepair(const Request& request, const std::string& installationLocation,
                                               const ProductContents& installed, RepositoryManifest& repository,
                                               content_system_base::AdvancedAccessRetrieverInterface& access,
                                               const Licences& licences);

  std::pair<std::uint64_t, std::string> fetchBuildIdAndInstallDirForInstallation(
      const fundamentals::ProductId& productId, const fundamentals::Optional<std::string>& branch,
      const fundamentals::Optional<std::string>& branchPassword, const fundamentals::Optional<std::uint64_t>& buildId,
      content_system_base::AdvancedAccessRetrieverInterface& access);
  std::uint64_t fetchBuildIdForScanAndImport(const fundamentals::ProductId& productId,
                                             const fundamentals::Optional<std::string>& branch,
                                             const fundamentals::Optional<std::string>& branchPassword,
                                             const fundamentals::Optional<std::uint64_t>& buildId,
                                             content_system_base::AdvancedAccessRetrieverInterface& access);

  // The contents an installation of the product in `language` would take, from the current
  // build's manifest, without downloading; empty contents of the product when aborted.
  static ProductContents productListing(const fundamentals::ProductId& productId,
                                        const fundamentals::AbortSignal& abort,
                                        const fundamentals::language::Language& language,
                                        http::AuthenticatedRequestSender& sender,
                                        content_system_base::AdvancedAccessRetrieverInterface& access);

signals:
  void progressEvent(const tavrel::content_system::ProgressUpdate& update);
  void downloadSizesCalculationEvent(std::uint64_t size, std::uint64_t compressedSize, std::uint64_t patchSize);

private:
  ProductRetrievalResult retrieve(const Request& request, BuildSelectionStrategy strategy, bool skipDiffPatches,
                                  const std::string& installationLocation, const ProductContents& installed,
                                  RepositoryManifest& repository,
                                  content_system_base::AdvancedAccessRetrieverInterface& access,
                                  const Licences& licences);

  const fundamentals::AbortSignal& abort_;
  const fundamentals::PauseSignal& pause_;
  http::AuthenticatedRequestSender& sender_;
};

}  // namespace tavrel::content_system
