#include "content_system/product_retrieval.h"

#include "content_system/product_information_retrieval.h"
#include "content_system/repository_manifest.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"

namespace tavrel::content_system {

namespace {

void confirmOwnership(const fundamentals::ProductId& productId, const ProductRetrieval::Licences& licences) {
  const auto licence = licences.find(productId);
  if (licence == licences.end() || licence->second != fundamentals::LicenseStatus::Owned)
    throw content_system_base::NotAuthorizedError("The user does not own the product " + productId.str() + ".");
}

}  // namespace

ProductRetrieval::ProductRetrieval(const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
                                   http::AuthenticatedRequestSender& sender)
    : abort_(abort), pause_(pause), sender_(sender) {}

ProductRetrievalResult ProductRetrieval::fetchProductForInstall(
    const Request& request, RepositoryManifest& repository,
    content_system_base::AdvancedAccessRetrieverInterface& access, const Licences& licences) {
  const ProductContents nothingInstalled(request.productId, 0, 0, fundamentals::nullopt);
  return retrieve(request, BuildSelectionStrategy::Installation, true, {}, nothingInstalled, repository, access,
                  licences);
}

ProductRetrievalResult ProductRetrieval::fetchProductForUpdate(
    const Request& request, const std::string& installationLocation, const ProductContents& installed,
    bool skipDiffPatches, RepositoryManifest& repository, content_system_base::AdvancedAccessRetrieverInterface& access,
    const Licences& licences) {
  return retrieve(request, BuildSelectionStrategy::Update, skipDiffPatches, installationLocation, installed, repository,
                  access, licences);
}

ProductRetrievalResult ProductRetrieval::fetchProductForRepair(
    const Request& request, const std::string& installationLocation, const ProductContents& installed,
    RepositoryManifest& repository, content_system_base::AdvancedAccessRetrieverInterface& access,
    const Licences& licences) {
  return retrieve(request, BuildSelectionStrategy::Repair, true, installationLocation, installed, repository, access,
                  licences);
}

ProductRetrievalResult ProductRetrieval::retrieve(const Request& request, BuildSelectionStrategy strategy,
                                                  bool skipDiffPatches, const std::string& installationLocation,
                                                  const ProductContents& installed, RepositoryManifest& repository,
                                                  content_system_base::AdvancedAccessRetrieverInterface& access,
                                                  const Licences& licences) {
  confirmOwnership(request.productId, licences);
  for (const auto& dlc : request.dlcs) confirmOwnership(dlc, licences);
  if (abort_) return {};
  internals::ProductRetrievalCoordinator coordinator(abort_, pause_, sender_, skipDiffPatches);
  connect(&coordinator, &internals::ProductRetrievalCoordinator::progressEvent, this, &ProductRetrieval::progressEvent,
          Qt::DirectConnection);
  connect(&coordinator, &internals::ProductRetrievalCoordinator::downloadSizesCalculationEvent, this,
          &ProductRetrieval::downloadSizesCalculationEvent, Qt::DirectConnection);
  return coordinator.retrieve(request.productId, strategy, request.language, request.dlcs, request.downloadLocation,
                              installationLocation, request.buildId, request.branch, request.branchPassword, installed,
                              repository, request.randomization, access);
}

std::pair<std::uint64_t, std::string> ProductRetrieval::fetchBuildIdAndInstallDirForInstallation(
    const fundamentals::ProductId& productId, const fundamentals::Optional<std::string>& branch,
    const fundamentals::Optional<std::string>& branchPassword, const fundamentals::Optional<std::uint64_t>& buildId,
    content_system_base::AdvancedAccessRetrieverInterface& access) {
  return internals::ProductInformationRetrieval(abort_, pause_, sender_)
      .fetchBuildIdAndInstallDirForInstallation(productId, branch, branchPassword, buildId, access);
}

std::uint64_t ProductRetrieval::fetchBuildIdForScanAndImport(
    const fundamentals::ProductId& productId, const fundamentals::Optional<std::string>& branch,
    const fundamentals::Optional<std::string>& branchPassword, const fundamentals::Optional<std::uint64_t>& buildId,
    content_system_base::AdvancedAccessRetrieverInterface& access) {
  return fetchBuildIdAndInstallDirForInstallation(productId, branch, branchPassword, buildId, access).first;
}

ProductContents ProductRetrieval::productListing(const fundamentals::ProductId& productId,
                                                 const fundamentals::AbortSignal& abort,
                                                 const fundamentals::language::Language& language,
                                                 http::AuthenticatedRequestSender& sender,
                                                 content_system_base::AdvancedAccessRetrieverInterface& access) {
  RepositoryManifest repository(productId);
  auto information = internals::ProductInformationRetrieval(abort, sender)
                         .fetchInformation(productId, BuildSelectionStrategy::Installation, language, repository,
                                           access, fundamentals::nullopt, fundamentals::nullopt, fundamentals::nullopt,
                                           fundamentals::nullopt, fundamentals::nullopt);
  if (!information) return ProductContents(productId, 0, 0, fundamentals::nullopt);
  return std::move(information->first);
}

}  // namespace tavrel::content_system
