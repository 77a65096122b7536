#include "content_system/product_contents_filling.h"

#include <filesystem>
#include <map>

#include <Poco/Exception.h>
#include <fmt/format.h>

#include "compression/compression.h"
#include "content_system/depot.h"
#include "content_system/generation1_manifests.h"
#include "content_system/generation2_manifests.h"
#include "content_system/generic_multi_cdn_handler.h"
#include "content_system/hash_derived_uri.h"
#include "content_system/product_contents.h"
#include "content_system/product_information_parsing.h"
#include "content_system_base/content_system_errors.h"
#include "content_system_base/dependencies_manifest.h"
#include "content_system_base/manifest_fields.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "http/http_request.h"
#include "json/json_error.h"
#include "preferences/config_preferences.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::ManifestParsingError;
using content_system_base::SupportInfo;
using content_system_base::ZarnSuppliedDependency;
using fundamentals::language::Language;
using fundamentals::platform::OperatingSystem;
using fundamentals::platform::OsBitness;
using service_library::Logger;

namespace generation1 {

void fillProductContents(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                         const fundamentals::PauseSignal& pause, const Language& language,
                         const RawProductInformation& raw, ProductContents& contents) {
  const auto manifest = raw.manifest;
  if (!manifest.has("product"))
    throw ManifestParsingError("Failed to locate the product JSON key. Manifest: " + manifest.stringify());
  const auto product = manifest.get<json::Object, ManifestParsingError>("product");
  if (!product.has("timestamp"))
    throw ManifestParsingError("Failed to locate the timestamp JSON key. Manifest: " + manifest.stringify());
  std::vector<SupportInfo> supportCommands;
  if (product.has("support_commands")) {
    const auto commands = product.get<json::Array<json::Object>>("support_commands");
    for (std::size_t index = 0; index < commands.size(); ++index) {
      if (commands.underlying().isNull(static_cast<unsigned>(index))) continue;
      const auto command = commands.at(index);
      supportCommands.push_back(
          {contents.productId().str(), command.get<std::string>("executable"), command.get<std::string>("argument")});
    }
  }
  const auto timestamp = product.get<std::uint64_t>("timestamp");
  for (const auto& depot : raw.depots.values()) {
    if (abort) return;
    if (!fundamentals::language::containsLanguageOrNeutral(depotLanguages(depot.underlying()), language)) continue;
    fetchAndParseDepotFile(sender, abort, pause, depot, timestamp, supportCommands, contents);
  }
}

}  // namespace generation1

namespace generation2 {

namespace {

std::vector<SupportInfo> gen2SupportCommands(const json::Object& manifest, const ProductContents& contents) {
  std::vector<SupportInfo> commands;
  const auto products = manifest.get<json::Array<json::Object>, ManifestParsingError>("products", "Game manifest");
  for (std::size_t index = 0; index < products.size(); ++index) {
    if (products.underlying().isNull(static_cast<unsigned>(index))) continue;
    const auto product = products.at(index);
    if (!product.has("temp_executable") || !product.has("temp_arguments")) continue;
    commands.push_back({contents.productId().str(), product.get<std::string>("temp_executable"),
                        product.get<std::string>("temp_arguments")});
  }
  return commands;
}

// Any value the JSON library turns into true; anything else, also a failed conversion, is false.
bool scriptInterpreterRequired(const json::Object& manifest) {
  if (!manifest.has("scriptInterpreter") || manifest.isNull("scriptInterpreter")) return false;
  try {
    return manifest.underlying().get("scriptInterpreter").convert<bool>();
  } catch (const std::exception&) {
    return false;
  }
}

json::Object fetchDependenciesRepository(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                         const fundamentals::PauseSignal& pause) {
  auto repositoryRequest = content_system_base::createDependenciesMainManifestRequest(
      2, preferences::config_preferences::downloadLastNotPublishedDependencies());
  // Goes to the chosen CDN's address; only its method, time-out and encoding are kept.
  auto contentRequest = repositoryRequest;
  contentRequest.timeout = 100;
  contentRequest.acceptEncoding = static_cast<std::uint32_t>(http::HttpRequest::AcceptEncoding::Identity);
  multi_cdn::GenericMultiCdnHandler handler(sender, abort, pause, 10, 10);
  const auto body = handler.makeRequest(repositoryRequest, contentRequest, "Fetch Dependencies repository");
  if (abort) return {};
  const auto repository = json::Object::parse(compression::decompress(body.toStdString()));
  if (!repository) throw Poco::NullPointerException("The dependencies repository holds no JSON object.");
  return *repository;
}

std::vector<std::string> wantedDependencies(const json::Object& manifest, bool scriptInterpreter) {
  std::vector<std::string> wanted;
  if (scriptInterpreter) wanted.emplace_back(fundamentals::constants::scriptInterpreterName);
  if (manifest.has("dependencies")) {
    json::verifyFieldNotNull("Game manifest", manifest, "dependencies");
    for (const auto& name : manifest.get<std::vector<std::string>>("dependencies")) wanted.push_back(name);
  }
  return wanted;
}

std::string joinedNames(const auto& values) {
  std::vector<std::string> names;
  for (const auto& value : values) names.push_back(fmt::format("{}", value));
  return fmt::format("{}", fmt::join(names, ", "));
}

std::vector<DependencyDepot> pickRequiredDependencies(const json::Object& repository, const json::Object& manifest,
                                                      bool scriptInterpreter) {
  json::verifyFieldNotNull("Dependencies manifest", repository, "depots");
  std::map<std::string, DependencyDepot> byId;
  for (const auto& object : repository.get<json::Array<json::Object>>("depots").values()) {
    DependencyDepot depot(object);
    byId.try_emplace(depot.dependencyId(), depot);
  }
  const auto system = fundamentals::platform::operatingSystem();
  const auto bitness = fundamentals::platform::osBitness();
  std::vector<DependencyDepot> required;
  for (const auto& id : wantedDependencies(manifest, scriptInterpreter)) {
    const auto found = byId.find(id);
    if (found == byId.end())
      throw ManifestParsingError("Unable to find dependency '" + id + "' in dependencies repository!");
    const auto& depot = found->second;
    if (depotMatches(depot, bitness) && depotMatches(depot, system)) {
      required.push_back(depot);
    } else if (Logger::IsDebugEnabled()) {
      Logger::Debug(
          "Ignoring dependency '{}': its depot, OSes=({}), bitnesses=({}), doesn't match the current OS ({}) and "
          "bitness ({}).",
          id, joinedNames(depot.operatingSystems()), joinedNames(depot.bitnesses()), system, bitness);
    }
  }
  return required;
}

// Store-supplied dependencies into the contents and their manifests into the result.
RawDependencyDepots fillDependencies(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                     const fundamentals::PauseSignal& pause, const RawProductInformation& raw,
                                     bool scriptInterpreter, ProductContents& contents) {
  RawDependencyDepots result;
  const auto required = retrieveRequiredDependencyObjects(sender, abort, pause, raw, scriptInterpreter);
  if (abort) return {};
  const auto link = sendRequestAndObtainLink(sender, abort, pause, createDependencyManifestsDirectoryRequest(), "link");
  if (abort) return {};
  for (const auto& depot : required) {
    const auto fetched = fetchDecompressVerifyAndDeserializeManifestFile(
        sender, abort, pause, createHashDerivedUri(link, depot.manifest()), depot.manifest(), depot.signature());
    if (abort || !fetched) return {};
    auto created = ZarnSuppliedDependency::create(
        depot.dependencyId(), fetched->manifest,
        ZarnSuppliedDependency::Executable{depot.executablePath(), depot.executableArguments()});
    const auto& name = created.dependency.name();
    // A dependency asked for twice would also bring its base-contents file twice, which the
    // contents' duplicate check then refuses: the second one brings nothing.
    if (contents.hasDependency(name)) {
      Logger::Warning("Duplicate dependency {} detected in product {}; ignoring", name, contents.productId().str());
      continue;
    }
    if (created.baseFile) contents.baseFiles().push_back(std::move(created.baseFile));
    result.try_emplace(name, RawDependencyDepot{name, fetched->bytes, depot.signature().encoded()});
    contents.dependencies().push_back(std::move(created.dependency));
  }
  return result;
}

std::string printedPath(const std::string& path) { return std::filesystem::path(path).generic_string(); }

void verifyExecutableSupportFiles(const std::vector<SupportInfo>& supportCommands, const ProductContents& contents) {
  for (const auto& command : supportCommands) {
    if (command.executablePath.empty()) continue;
    const auto executable = printedPath(command.executablePath);
    bool found = false;
    const auto search = [&](const content_system_base::ProductContentFiles& files) {
      for (const auto& file : files)
        if (!found && printedPath(file->installPathFileName()) == executable) found = true;
    };
    search(contents.baseFiles());
    for (const auto& [dlcId, files] : contents.dlcs()) search(files);
    for (const auto& dependency : contents.dependencies()) search(dependency);
    if (!found)
      throw ManifestParsingError(
          fmt::format("Unable to find matching executable support file for {}.", command.executablePath));
  }
}

}  // namespace

RawDependencyDepots fillProductContents(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                        const fundamentals::PauseSignal& pause, const Language& language,
                                        const RawProductInformation& raw, ProductContents& contents,
                                        OperatingSystem system, OsBitness bitness) {
  Logger::Info("Filling product contents using language '{}' on OS '{}' {}-bit architecture", language.code(), system,
               bitness == OsBitness::bits64 ? 64 : 32);
  const auto baseUrl = parseHashDerivedUri(raw.manifestLink).baseUri;
  json::verifyFieldNotNull("Game manifest", raw.manifest, "products");
  json::verifyFieldNotNull("Game manifest", raw.manifest, "depots");
  const auto supportCommands = gen2SupportCommands(raw.manifest, contents);
  const bool scriptInterpreter = scriptInterpreterRequired(raw.manifest);

  RawDependencyDepots dependencies;
  if (!raw.manifest.has("dependencies") && !scriptInterpreter) {
    Logger::Info("Failed to located 'dependencies' key in game repository. Assuming no dependencies required");
  } else {
    dependencies = fillDependencies(sender, abort, pause, raw, scriptInterpreter, contents);
  }

  for (const auto& object : raw.depots.values()) {
    if (abort) return {};
    const ProductDepot depot(object);
    if (!depotMatches(depot, system, bitness, language)) continue;
    fetchAndParseDepotFile(sender, abort, pause, depot, baseUrl, supportCommands, contents,
                           content_system_base::generation2::ProductContentFileType::Game, fundamentals::nullopt);
  }
  verifyExecutableSupportFiles(supportCommands, contents);
  return dependencies;
}

std::vector<DependencyDepot> retrieveRequiredDependencyObjects(http::RequestSender& sender,
                                                               const fundamentals::AbortSignal& abort,
                                                               const fundamentals::PauseSignal& pause,
                                                               const RawProductInformation& raw,
                                                               bool scriptInterpreterRequired) {
  if (abort) return {};
  const auto repository = fetchDependenciesRepository(sender, abort, pause);
  if (abort) return {};
  try {
    return pickRequiredDependencies(repository, raw.manifest, scriptInterpreterRequired);
  } catch (const content_system_base::ContentSystemError&) {
    throw;
  } catch (const json::JsonError& cause) {
    throw ManifestParsingError("Failed picking required dependencies from manifest", cause);
  } catch (const Poco::Exception& cause) {
    throw ManifestParsingError("Failed picking required dependencies from manifest", cause);
  }
}

}  // namespace generation2
}  // namespace tavrel::content_system::internals
