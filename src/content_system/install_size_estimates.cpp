#include "content_system/install_size_estimates.h"

#include <Poco/Exception.h>

#include "content_system/depot.h"
#include "content_system/product_contents_filling.h"
#include "content_system/product_information_parsing.h"
#include "content_system/product_information_retrieval.h"
#include "content_system/repository_manifest.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/platform.h"
#include "http/request_sender.h"
#include "json/json_error.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::ManifestParsingError;
using fundamentals::language::Language;
using service_library::Logger;

namespace {

void addToLanguage(SizesPerLanguage& sizes, const Language& language, std::uint64_t size, std::uint64_t compressed) {
  auto& totals = sizes[language];
  totals.first += size;
  totals.second += compressed;
}

// Neutral depots install whatever language is chosen.
void foldNeutralLanguage(SizesPerLanguage& sizes) {
  const auto neutral = sizes.find(Language::NeutralLanguage);
  if (sizes.size() < 2 || neutral == sizes.end()) return;
  const auto totals = neutral->second;
  sizes.erase(neutral);
  for (auto& entry : sizes) {
    entry.second.first += totals.first;
    entry.second.second += totals.second;
  }
}

bool countedProduct(const fundamentals::ProductId& id, const fundamentals::ProductId& productId,
                    const std::set<fundamentals::ProductId>& dlcs) {
  return id == productId || dlcs.count(id) > 0;
}

bool runsHere(const Depot& depot) {
  return depotMatches(depot, fundamentals::platform::operatingSystem()) &&
         depotMatches(depot, fundamentals::platform::osBitness());
}

template <typename Function>
SizesPerLanguage estimatedOrParsingError(Function function) {
  try {
    return function();
  } catch (const Poco::Exception& error) {
    throw ManifestParsingError("Failed to estimate sizes per language", error);
  } catch (const json::JsonError& error) {
    throw ManifestParsingError("Failed to estimate sizes per language", error);
  }
}

}  // namespace

namespace generation1 {

SizesPerLanguage estimateSizesForDepots(const fundamentals::ProductId& productId,
                                        const std::set<fundamentals::ProductId>& dlcs,
                                        const json::Array<json::Object>& depots) {
  return estimatedOrParsingError([&] {
    SizesPerLanguage sizes;
    for (std::size_t index = 0; index < depots.size(); ++index) {
      const auto depot = depots.at(index);
      if (!depot.has("size") || !depot.has("gameIDs")) {
        Logger::Warning(
            "{} depot definition lacks 'gameIDs' or 'size' information. Unable to estimate its size. Depot contents: "
            "{}",
            productId.str(), depot.stringify());
        continue;
      }
      const auto size = depot.get<std::uint64_t>("size", "Depot object");
      bool counted = false;
      for (const auto& id : depot.get<std::vector<std::string>>("gameIDs", "Depot object"))
        counted = counted || countedProduct(fundamentals::ProductId(id), productId, dlcs);
      if (!counted) continue;
      for (const auto& language : depotLanguages(depot.underlying())) addToLanguage(sizes, language, size, size);
    }
    foldNeutralLanguage(sizes);
    return sizes;
  });
}

}  // namespace generation1

namespace generation2 {

SizesPerLanguage estimateSizesForDepots(const fundamentals::ProductId& productId,
                                        const std::set<fundamentals::ProductId>& dlcs,
                                        const std::vector<ProductDepot>& depots,
                                        const std::vector<DependencyDepot>& dependencies) {
  return estimatedOrParsingError([&] {
    SizesPerLanguage sizes;
    for (const auto& depot : depots) {
      if (!countedProduct(depot.productId(), productId, dlcs) || !runsHere(depot)) continue;
      for (const auto& language : depot.languages())
        addToLanguage(sizes, language, depot.size(), depot.compressedSize());
    }
    foldNeutralLanguage(sizes);
    std::uint64_t size = 0;
    std::uint64_t compressed = 0;
    for (const auto& dependency : dependencies) {
      if (!runsHere(dependency)) continue;
      size += dependency.size();
      compressed += dependency.compressedSize();
    }
    for (auto& entry : sizes) {
      entry.second.first += size;
      entry.second.second += compressed;
    }
    return sizes;
  });
}

}  // namespace generation2

SizesPerLanguage ProductInformationRetrieval::estimateInstallationSizesPerLanguage(
    const fundamentals::ProductId& productId, const std::set<fundamentals::ProductId>& dlcs,
    const fundamentals::Optional<std::string>& branch, const fundamentals::Optional<std::string>& branchPassword,
    const fundamentals::Optional<std::uint64_t>& buildId, RepositoryManifest& repository,
    content_system_base::AdvancedAccessRetrieverInterface& access) const {
  if (abort_) return {};
  const auto raw = fetchRawProductInformation(productId, BuildSelectionStrategy::Installation, branch, branchPassword,
                                              buildId, abort_, sender_, repository, access);
  if (abort_) return {};
  SizesPerLanguage sizes;
  if (raw.generation == 1) {
    sizes = generation1::estimateSizesForDepots(productId, dlcs, raw.depots);
  } else {
    std::vector<ProductDepot> depots;
    for (std::size_t index = 0; index < raw.depots.size(); ++index) depots.emplace_back(raw.depots.at(index));
    const auto dependencies = generation2::retrieveRequiredDependencyObjects(sender_, abort_, pause_, raw, false);
    sizes = generation2::estimateSizesForDepots(productId, dlcs, depots, dependencies);
  }
  if (sizes.empty()) sizes.emplace(Language::NeutralLanguage, std::make_pair(0, 0));
  return sizes;
}

}  // namespace tavrel::content_system::internals
