#include "content_system/product_information_retrieval.h"

#include <stdexcept>

#include <Poco/Exception.h>
#include <fmt/format.h>

#include "content_system/build_selection.h"
#include "content_system/builds_list_fetch.h"
#include "content_system/content_file_filters.h"
#include "content_system/generation1_manifests.h"
#include "content_system/generation2_manifests.h"
#include "content_system/hash_derived_uri.h"
#include "content_system/product_contents_filling.h"
#include "content_system/product_information_parsing.h"
#include "content_system/repository_manifest.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/request_sender.h"
#include "json/json_error.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using build_selection::BuildSelectionError;
using build_selection::RemoteManifestStatus;
using content_system_base::AdvancedAccessRetrieverInterface;
using content_system_base::ManifestParsingError;
using fundamentals::Optional;
using fundamentals::ProductId;
using service_library::Logger;

namespace {

// The product's builds list; nothing when aborted. A product the content system does not know
// and one without builds are selection errors.
Optional<BuildsList> fetchCheckedBuildsList(http::AuthenticatedRequestSender& sender,
                                            const fundamentals::AbortSignal& abort, const ProductId& productId,
                                            const Optional<std::string>& branchPassword) {
  bool unknownManifest = false;
  auto fetched = fetchProductBuildsList(sender, abort, productId, branchPassword, unknownManifest);
  if (abort) return fundamentals::nullopt;
  if (unknownManifest)
    throw BuildSelectionError("Unknown manifest for product " + productId.str(), RemoteManifestStatus::Unknown);
  if (!fetched || fetched->isEmpty()) {
    throw BuildSelectionError("Failed to fetch builds list for product " + productId.str(),
                              RemoteManifestStatus::NoBuilds);
  }
  return fetched;
}

RawProductInformation rawInformationOfBuild(const Build& build, const BuildsList& builds, const ProductId& productId,
                                            const fundamentals::AbortSignal& abort,
                                            http::AuthenticatedRequestSender& sender, RepositoryManifest& repository) {
  RawProductInformation raw;
  raw.buildsList = builds;
  raw.buildId = build.buildId;
  raw.versionName = build.versionName;
  raw.generation = build.generation;
  raw.tags.insert(build.tags.begin(), build.tags.end());
  raw.manifestLink = build.manifestUrls.at(0);
  const build_selection::ProductBuildSelector selector(sender, abort);
  if (build.generation == 2) {
    const auto hash = parseHashDerivedUri(raw.manifestLink).hash;
    if (hash != repository.hash()) {
      const auto text = selector.fetchSelectedManifest(build, productId);
      if (abort) return {};
      repository.setManifest(text, hash);
    }
    raw.manifest = repository.object();
    raw.depots = repository.depots();
  } else if (build.generation == 1) {
    const auto text = selector.fetchSelectedManifest(build, productId);
    if (abort) return {};
    auto parsed = generation1::parseManifest(text);
    raw.manifest = std::move(parsed.manifest);
    raw.depots = std::move(parsed.depots);
  } else {
    throw ManifestParsingError("Failed to determine the generation of the repository.");
  }
  return raw;
}

}  // namespace

RawProductInformation fetchRawProductInformation(
    const ProductId& productId, BuildSelectionStrategy strategy, const Optional<std::string>& branch,
    const Optional<std::string>& branchPassword, const Optional<std::uint64_t>& buildId,
    const fundamentals::AbortSignal& abort, http::AuthenticatedRequestSender& sender, RepositoryManifest& repository,
    AdvancedAccessRetrieverInterface& access) {
  const auto builds = fetchCheckedBuildsList(sender, abort, productId, branchPassword);
  if (!builds) return {};
  try {
    const Build& build = strategy == BuildSelectionStrategy::Installation
                             ? build_selection::selectBuildForInstallation(*builds, branch, buildId, access)
                             : build_selection::selectBuildForUpdate(*builds, branch, buildId, access);
    return rawInformationOfBuild(build, *builds, productId, abort, sender, repository);
  } catch (const json::JsonError& cause) {
    throw ManifestParsingError("Failed reading raw product information from builds list: " + builds->parsedObject(),
                               cause);
  } catch (const Poco::Exception& cause) {
    throw ManifestParsingError("Failed reading raw product information from builds list: " + builds->parsedObject(),
                               cause);
  }
}

ProductInformationRetrieval::ProductInformationRetrieval(http::AuthenticatedRequestSender& sender)
    : ProductInformationRetrieval(fundamentals::AbortSignal::nonAbortable_, fundamentals::PauseSignal::nonPauseable_,
                                  sender) {}

ProductInformationRetrieval::ProductInformationRetrieval(const fundamentals::AbortSignal& abort,
                                                         const fundamentals::PauseSignal& pause,
                                                         http::AuthenticatedRequestSender& sender)
    : abort_(abort), pause_(pause), sender_(sender) {}

ProductInformationRetrieval::ProductInformationRetrieval(const fundamentals::PauseSignal& pause,
                                                         http::AuthenticatedRequestSender& sender)
    : ProductInformationRetrieval(fundamentals::AbortSignal::nonAbortable_, pause, sender) {}

ProductInformationRetrieval::ProductInformationRetrieval(const fundamentals::AbortSignal& abort,
                                                         http::AuthenticatedRequestSender& sender)
    : ProductInformationRetrieval(abort, fundamentals::PauseSignal::nonPauseable_, sender) {}

Optional<ProductInformation> ProductInformationRetrieval::fetchInformation(
    const ProductId& productId, BuildSelectionStrategy strategy, const fundamentals::language::Language& language,
    RepositoryManifest& repository, AdvancedAccessRetrieverInterface& access, const Optional<std::uint64_t>& buildId,
    const Optional<std::string>& branch, const Optional<std::string>& branchPassword,
    const Optional<fundamentals::platform::OperatingSystem>& system,
    const Optional<fundamentals::platform::OsBitness>& bitness) const {
  fundamentals::waitWhenPaused(pause_, abort_);
  if (abort_) return fundamentals::nullopt;
  const auto raw = fetchRawProductInformation(productId, strategy, branch, branchPassword, buildId, abort_, sender_,
                                              repository, access);
  if (abort_) return fundamentals::nullopt;

  ProductContents contents(productId, raw.buildId, raw.generation, language.code());
  contents.setVersionName(raw.versionName);
  RawDependencyDepots dependencyDepots;
  if (raw.generation == 1) {
    generation1::fillProductContents(sender_, abort_, pause_, language, raw, contents);
    if (contents.containsDuplicates(abort_)) {
      Logger::Warning("Discovered a duplicate file for a generation 1 product {}. Removing duplicates...",
                      productId.str());
      applyToContents(AppliesTo::All, abort_, contents, pcfs_filter::duplicateRemover);
    }
  } else if (raw.generation == 2) {
    dependencyDepots = generation2::fillProductContents(sender_, abort_, pause_, language, raw, contents,
                                                        system.value_or(fundamentals::platform::operatingSystem()),
                                                        bitness.value_or(fundamentals::platform::osBitness()));
  } else {
    throw std::logic_error("content_system::ProductInformationRetrieval::fetchInformation - Unsupported generation.");
  }
  if (abort_) return fundamentals::nullopt;
  if (contents.containsDuplicates(abort_))
    throw ProductContentsConsistencyError("Discovered a duplicate file for product " + productId.str() + ".");
  return ProductInformation{std::move(contents), std::move(dependencyDepots)};
}

std::pair<std::uint64_t, std::string> ProductInformationRetrieval::fetchBuildIdAndInstallDirForInstallation(
    const ProductId& productId, const Optional<std::string>& branch, const Optional<std::string>& branchPassword,
    const Optional<std::uint64_t>& buildId, AdvancedAccessRetrieverInterface& access) const {
  const auto builds = fetchCheckedBuildsList(sender_, abort_, productId, branchPassword);
  if (!builds) return {0, {}};
  const Build& build = build_selection::selectBuildForInstallation(*builds, branch, buildId, access);
  const auto text = build_selection::ProductBuildSelector(sender_, abort_).fetchSelectedManifest(build, productId);
  if (abort_) return {0, {}};
  try {
    auto directory = build.generation == 1 ? generation1::parseManifest(text).installDirectory
                                           : generation2::parseManifest(text).installDirectory;
    return {build.buildId, std::move(directory)};
  } catch (const json::JsonError& cause) {
    throw ManifestParsingError(
        "Failed getting installation directory for product " + productId.str() + "; manifest: " + text, cause);
  } catch (const Poco::Exception& cause) {
    throw ManifestParsingError(
        "Failed getting installation directory for product " + productId.str() + "; manifest: " + text, cause);
  }
}

LatestProductInfo ProductInformationRetrieval::latestProductInfo(
    const ProductId& productId, BuildSelectionStrategy strategy, const Optional<std::string>& branch,
    const Optional<std::string>& branchPassword, const Optional<std::uint64_t>& buildId, RepositoryManifest& repository,
    AdvancedAccessRetrieverInterface& access) const {
  const auto raw = fetchRawProductInformation(productId, strategy, branch, branchPassword, buildId, abort_, sender_,
                                              repository, access);
  if (abort_) return {};
  if (raw.generation == 2) {
    return LatestProductInfo(generation2::parseProductNames(raw), generation2::createAvailableProductLanguages(raw),
                             raw.buildId, raw.tags.count("disable_update") != 0, productId,
                             generation2::parseDlcProducts(productId, raw));
  }
  if (raw.generation == 1) {
    return LatestProductInfo(generation1::parseProductNames(raw), generation1::createAvailableProductLanguages(raw),
                             raw.buildId, generation1::parseDisableSync(raw), productId,
                             generation1::parseDlcProducts(productId, raw));
  }
  throw ManifestParsingError(
      fmt::format("The generation of the repository, {}, is not known to be retrievable information.", raw.generation));
}

}  // namespace tavrel::content_system::internals
