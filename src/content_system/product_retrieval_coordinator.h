#pragma once
// The download half of one install, update or repair of a store product, in one synchronous
// call: the build's target contents, what of them must be fetched given what is installed, the
// download itself (with the CDN metrics kept up to date and reported), and the dependency
// depots the installer needs afterwards.
//
//   ProductRetrievalCoordinator coordinator(abort, pause, sender, /*skipDiff=*/true);
//   QObject::connect(&coordinator, &ProductRetrievalCoordinator::progressEvent, ...);
//   auto result = coordinator.retrieve(productId, BuildSelectionStrategy::Installation, language, dlcs,
//                                      downloadFolder, "", nullopt, nullopt, nullopt, installed, repository,
//                                      DownloadOrderRandomization::Enabled, access);
//
// Aborting is no error: the result is then empty, or holds what was computed when the abort
// came during the download. Failures are rethrown unchanged after the download metrics report
// "failed". The coordinator must not outlive the signals and the sender.

#include <cstdint>
#include <set>
#include <string>

#include <QObject>

#include "content_system/product_contents.h"
#include "content_system/progress_update.h"
#include "content_system/raw_product_information.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"

namespace tavrel::content_system_base {
class AdvancedAccessRetrieverInterface;
}

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::content_system {

class CdnMetrics;
class RepositoryManifest;

// The remote configuration's switch for shuffling the download order.
enum class DownloadOrderRandomization : std::uint8_t { Disabled = 0, Enabled = 1 };

struct ProductRetrievalResult {
  ProductRetrievalResult();
  ProductRetrievalResult(ProductContents target, ProductContents download, RawDependencyDepots dependencies);

  ProductContents targetContents;
  ProductContents contentsToDownload;
  // Empty for generation-1 products.
  RawDependencyDepots dependencyDepots;
};

namespace internals {

// Records in the metrics a change of the user's bandwidth limit since the limit they hold.
void updateChangedBandwidthLimit(CdnMetrics& metrics);

class ProductRetrievalCoordinator : public QObject {
  Q_OBJECT

public:
  static constexpr float hashingWeight = 0.55f;

  ProductRetrievalCoordinator(http::AuthenticatedRequestSender& sender, bool skipDiffPatches);
  ProductRetrievalCoordinator(const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
                              http::AuthenticatedRequestSender& sender, bool skipDiffPatches);
  ProductRetrievalCoordinator(const fundamentals::AbortSignal& abort, http::AuthenticatedRequestSender& sender,
                              bool skipDiffPatches);

  // `installationLocation` is empty for a fresh install; `installed` has build id 0 then.
  ProductRetrievalResult retrieve(const fundamentals::ProductId& productId, const BuildSelectionStrategy& strategy,
                                  const fundamentals::language::Language& language,
                                  const std::set<fundamentals::ProductId>& dlcs, const std::string& downloadLocation,
                                  const std::string& installationLocation,
                                  const fundamentals::Optional<std::uint64_t>& buildId,
                                  const fundamentals::Optional<std::string>& branch,
                                  const fundamentals::Optional<std::string>& branchPassword,
                                  const ProductContents& installed, RepositoryManifest& repository,
                                  DownloadOrderRandomization randomization,
                                  content_system_base::AdvancedAccessRetrieverInterface& access);

signals:
  void progressEvent(const tavrel::content_system::ProgressUpdate& update);
  void downloadSizesCalculationEvent(std::uint64_t size, std::uint64_t compressedSize, std::uint64_t patchSize);

private:
  const fundamentals::AbortSignal& abort_;
  const fundamentals::PauseSignal& pause_;
  http::AuthenticatedRequestSender& sender_;
  bool skipDiffPatches_;
};

}  // namespace internals
}  // namespace tavrel::content_system
