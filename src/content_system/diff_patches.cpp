#include "content_system/diff_patches.h"

#include <chrono>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "compression/compression.h"
#include "content_system/depot.h"
#include "content_system/generation2_manifests.h"
#include "content_system/hash_derived_uri.h"
#include "content_system_base/content_system_errors.h"
#include "content_system_base/manifest_fields.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/scope_timer.h"
#include "fundamentals/simple_clock.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/service_endpoint.h"
#include "http/synchronous_request.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::DiffPatchFile;
using content_system_base::GameFile;
using content_system_base::ManifestDeserializationError;
using content_system_base::ManifestParsingError;
using content_system_base::ProductContentFiles;
using content_system_base::SmallFilesContainer;
using error_handling::TracedError;
using fundamentals::ProductId;
using service_library::Logger;

namespace {

http::HttpRequest diffPatchServiceRequest(http::HttpRequest::AuthenticationMethod authentication, std::string path,
                                          std::uint64_t sourceBuildId, std::uint64_t targetBuildId) {
  http::HttpRequest request(authentication, http::HttpRequest::Type::Normal, http::HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().contentSystemHost(false));
  request.path = QString::fromStdString(path);
  request.query.parameters.emplace("from_build_id", std::to_string(sourceBuildId));
  request.query.parameters.emplace("to_build_id", std::to_string(targetBuildId));
  request.useETagCache = true;
  return request;
}

std::string diffPatchText(const DiffPatchFile& patch) {
  return fmt::format("patch {}: '{}' {} -> '{}' {}", patch.md5(), patch.sourceFilePath(), patch.sourceFileHash,
                     patch.targetFilePath(), patch.targetFileHash());
}

std::string statusText(const http::HttpResponse& response) {
  return response.statusCode ? std::to_string(static_cast<std::int32_t>(*response.statusCode)) : std::string("<NULL>");
}

void mergePcfs(const ProductContentFiles& diffPatches, const ProductContentFiles& installed,
               ProductContentFiles& download) {
  std::map<std::string, const DiffPatchFile*> patches;
  std::unordered_set<std::string> conflicting;
  for (const auto& file : diffPatches) {
    if (dynamic_cast<const SmallFilesContainer*>(file.get())) {
      download.push_back(content_system_base::duplicate(*file));
      continue;
    }
    const auto* patch = dynamic_cast<const DiffPatchFile*>(file.get());
    if (!patch) continue;
    const auto& target = patch->targetFilePath();
    if (conflicting.count(target)) {
      Logger::Error("Discarding conflicting diff patch ({}).", diffPatchText(*patch));
    } else if (const auto indexed = patches.find(target); indexed != patches.end()) {
      Logger::Error("Found conflicting diff patches: ({}) and ({}). Discarding both.", diffPatchText(*patch),
                    diffPatchText(*indexed->second));
      patches.erase(indexed);
      conflicting.insert(target);
    } else {
      patches.emplace(target, patch);
    }
  }
  std::unordered_map<std::string, std::string> installedHashes;
  for (const auto& file : installed) installedHashes.try_emplace(file->installPathFileName(), file->md5());

  std::unordered_set<std::string> used;
  for (auto& file : download) {
    auto* game = dynamic_cast<GameFile*>(file.get());
    if (!game) continue;
    const auto found = patches.find(game->installPathFileName());
    if (found == patches.end()) continue;
    const auto& patch = *found->second;
    const auto source = installedHashes.find(patch.sourceFilePath());
    if (game->md5() != patch.targetFileHash()) {
      Logger::Error("Target file with for diff patch ({}) has mismatched hash ({}). Discarding patch.",
                    diffPatchText(patch), game->md5());
      patches.erase(found);
    } else if (source == installedHashes.end()) {
      Logger::Error("Cannot find source file among installed files for diff patch: {}. Discarding patch.",
                    diffPatchText(patch));
      patches.erase(found);
    } else if (source->second != patch.sourceFileHash) {
      Logger::Error(
          "Installed file with matching source path for diff patch ({}) has mismatched hash ({}). "
          "Discarding patch.",
          diffPatchText(patch), source->second);
      patches.erase(found);
    } else {
      game->diffPatchHash = patch.md5();
      used.insert(patch.targetFilePath());
    }
  }
  for (const auto& [target, patch] : patches) {
    if (used.count(target)) {
      download.push_back(content_system_base::duplicate(*patch));
    } else {
      Logger::Info("Diff patch ({}) exists but its target was not found in final files!", diffPatchText(*patch));
    }
  }
}

}  // namespace

http::HttpRequest diffPatchManifestRequest(const ProductId& productId, std::uint64_t sourceBuildId,
                                           std::uint64_t targetBuildId) {
  auto request = diffPatchServiceRequest(http::HttpRequest::AuthenticationMethod::NoAuthentication,
                                         "products/" + productId.str() + "/patches", sourceBuildId, targetBuildId);
  request.query.parameters.emplace("_version", "4");
  request.timeout = 20;
  return request;
}

http::HttpRequest diffPatchStatusRequest(const fundamentals::ZarnGameReleaseKey& key, std::uint64_t sourceBuildId,
                                         std::uint64_t targetBuildId) {
  return diffPatchServiceRequest(http::HttpRequest::AuthenticationMethod::AuthorizationHeader,
                                 "products/" + ProductId(key.get()).str() + "/patch_status", sourceBuildId,
                                 targetBuildId);
}

namespace generation2 {

void fillDiffPatchContents(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                           const fundamentals::PauseSignal& pause, const fundamentals::language::Language& language,
                           const RawDiffPatchInformation& information, ProductContents& contents,
                           fundamentals::platform::OperatingSystem system, fundamentals::platform::OsBitness bitness) {
  Logger::Info("Filling diff patch product contents using language '{}' on OS '{}' {}-bit architecture",
               language.englishName(), system, bitness);
  const auto manifest = information.manifest();
  const auto baseUrl = parseHashDerivedUri(information.link()).baseUri;
  for (const char* key : {"baseProductId", "products", "depots", "buildId_source", "buildId_target", "algorithm"}) {
    json::verifyFieldNotNull("Diff patch manifest", manifest, key);
  }
  const auto compact = manifest.stringify();
  const auto baseProductId = manifest.get<std::string, ManifestParsingError>("baseProductId");
  if (baseProductId != contents.productId().str()) {
    throw ManifestParsingError("Product ID mismatch: expected=" + contents.productId().str() +
                               ", got=" + baseProductId + ". Manifest: " + compact);
  }
  if (manifest.get<std::uint64_t, ManifestParsingError>("buildId_source") != information.fromBuildId()) {
    throw ManifestParsingError("Source build ID is different in manifest than in raw information (" +
                               std::to_string(information.fromBuildId()) + "). Manifest: " + compact);
  }
  if (manifest.get<std::uint64_t, ManifestParsingError>("buildId_target") != information.toBuildId()) {
    throw ManifestParsingError("Target build ID is different in manifest than in raw information (" +
                               std::to_string(information.toBuildId()) + "). Manifest: " + compact);
  }
  const auto algorithmText = manifest.get<std::string, ManifestParsingError>("algorithm");
  const auto algorithm = content_system_base::diffPatchAlgorithmFromManifest(algorithmText);
  if (!content_system_base::isSupportedDiffPatchAlgorithm(algorithm)) {
    throw ManifestParsingError("Unsupported diff patch algorithm (" + algorithmText + "). Manifest: " + compact);
  }
  const auto depots = manifest.get<json::Array<json::Object>, ManifestParsingError>("depots");
  for (std::size_t index = 0; index < depots.size(); ++index) {
    if (abort) return;
    const ProductDepot depot(depots.at(index));
    if (!depotMatches(depot, system, bitness, language)) continue;
    fetchAndParseDepotFile(sender, abort, pause, depot, baseUrl, {}, contents,
                           content_system_base::generation2::ProductContentFileType::DiffPatch, algorithm);
  }
}

}  // namespace generation2

generation2::RawDiffPatchInformation DiffPatchInformationRetrieval::fetchRawInformation(
    const ProductId& productId, std::uint64_t sourceBuildId, std::uint64_t targetBuildId) const {
  const auto failed = [&](const http::HttpResponse& response) {
    return TracedError(
        fmt::format("Could not retrieve diff patch manifest for product '{}', from build {} to build {}: {}",
                    productId.str(), sourceBuildId, targetBuildId, statusText(response)));
  };
  const auto clock = fundamentals::stdChronoClock<std::chrono::steady_clock>;
  auto request = diffPatchManifestRequest(productId, sourceBuildId, targetBuildId);
  http::HttpResponse response;
  http::synchronous_request::makeRequest(sender_, request, response, http::RetryPolicy::TenAttempts, abort_, pause_,
                                         clock);
  if (abort_) return {};
  if (response.statusCode && *response.statusCode == http::HttpStatusCode::NotFound) {
    Logger::Debug("No diff patch found for product '{}', from build {} to {}.", productId.str(), sourceBuildId,
                  targetBuildId);
    return {};
  }
  if (!response.isSuccess()) throw failed(response);
  const auto body = response.content.toStdString();
  fundamentals::Optional<json::Object> answer;
  try {
    answer = json::Object::parse(body);
  } catch (const std::exception& cause) {
    throw ManifestDeserializationError("Failed to deserialize diff patch response JSON. Contents: '" + body + "'.",
                                       cause);
  }
  const std::pair<const char*, const char*> requiredKeys[] = {
      {"link", "Failed to locate the link JSON key. Response contents: '{}'."},
      {"id", "Failed to locate the ID JSON key. Response contents: '{}'."},
      {"from_build_id", "Failed to locate 'from_build_id' JSON key. Response contents: '{}'."},
      {"to_build_id", "Failed to locate 'to_build_id' JSON key. Response contents: '{}'."}};
  for (const auto& [key, message] : requiredKeys) {
    if (!answer->has(key)) throw ManifestParsingError(fmt::format(fmt::runtime(message), body));
  }
  const auto from = answer->get<std::uint64_t, ManifestParsingError>("from_build_id");
  const auto to = answer->get<std::uint64_t, ManifestParsingError>("to_build_id");
  if (from != sourceBuildId || to != targetBuildId) {
    throw ManifestParsingError("Requested patch for product '" + productId.str() + "', from build " +
                               std::to_string(sourceBuildId) + " to build " + std::to_string(targetBuildId) +
                               " but received: " + std::to_string(from) + " -> " + std::to_string(to));
  }
  Logger::Info("Found diff patch for product '{}', from build {} to {}: id={}.", productId.str(), sourceBuildId,
               targetBuildId, answer->get<std::string, ManifestParsingError>("id"));
  const auto link = answer->get<std::string, ManifestParsingError>("link");
  if (link.empty() || abort_) return {};

  auto manifestRequest = createManifestOrDepotFileRequest(link);
  manifestRequest.useETagCache = true;
  http::HttpResponse manifestResponse;
  http::synchronous_request::makeRequest(sender_, manifestRequest, manifestResponse, http::RetryPolicy::TenAttempts,
                                         abort_, pause_, clock);
  if (abort_) return {};
  if (!manifestResponse.isSuccess()) throw failed(manifestResponse);
  const auto text = compression::decompress(manifestResponse.content.toStdString());
  if (abort_) return {};
  fundamentals::Optional<json::Object> manifest;
  try {
    manifest = json::Object::parse(text);
  } catch (const std::exception& cause) {
    throw ManifestDeserializationError("Failed to deserialize diff patch response JSON. Contents: '" + text + "'.",
                                       cause);
  }
  return generation2::RawDiffPatchInformation(std::move(*manifest), sourceBuildId, targetBuildId, link);
}

ProductContents DiffPatchInformationRetrieval::fetch(
    const ProductId& productId, const fundamentals::language::Language& language, std::uint64_t sourceBuildId,
    std::uint64_t targetBuildId, const fundamentals::Optional<fundamentals::platform::OperatingSystem>& system,
    const fundamentals::Optional<fundamentals::platform::OsBitness>& bitness) const {
  if (productId.str().empty()) throw TracedError("Cannot retrieve diff patch information for empty product ID!");
  if (language == fundamentals::language::Language::UnknownLanguage) {
    throw TracedError("Cannot retrieve diff patch information for unknown language!");
  }
  if (sourceBuildId == 0) throw TracedError("Cannot retrieve diff patch information for source build ID 0!");
  if (targetBuildId == 0) throw TracedError("Cannot retrieve diff patch information for target build ID 0!");
  generation2::RawDiffPatchInformation information;
  if (!abort_) information = fetchRawInformation(productId, sourceBuildId, targetBuildId);
  ProductContents contents(productId, 0,
                           static_cast<std::uint8_t>(fundamentals::constants::content_system::latestFormatGeneration),
                           fundamentals::language::Language::NeutralLanguage.code());
  if (!information.link().empty()) {
    generation2::fillDiffPatchContents(sender_, abort_, pause_, language, information, contents,
                                       system.value_or(fundamentals::platform::operatingSystem()),
                                       bitness.value_or(fundamentals::platform::osBitness()));
  }
  return contents;
}

void mergeDiffPatchIntoProductContents(const ProductContents& diffPatches, const ProductContents& installed,
                                       ProductContents& download) {
  fundamentals::ScopeTimer timer("mergeDiffPatchIntoProductContents");
  if (diffPatches.empty()) {
    Logger::Debug("Diff patch contents are empty. Nothing to merge.");
    return;
  }
  mergePcfs(diffPatches.baseFiles(), installed.baseFiles(), download.baseFiles());
  for (auto& [dlcId, files] : download.dlcs()) {
    const auto patches = diffPatches.dlcs().find(dlcId);
    const auto installedFiles = installed.dlcs().find(dlcId);
    if (patches == diffPatches.dlcs().end() || installedFiles == installed.dlcs().end()) continue;
    mergePcfs(patches->second, installedFiles->second, files);
  }
}

}  // namespace tavrel::content_system::internals
