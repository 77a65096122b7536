#include "content_system/generation1_manifests.h"

#include <chrono>
#include <set>

#include <fmt/format.h>
#include <QDir>
#include <QString>

#include "content_system/generation2_manifests.h"
#include "content_system/product_contents.h"
#include "content_system/server_problem_error.h"
#include "content_system_base/content_system_errors.h"
#include "content_system_base/dependencies_manifest.h"
#include "content_system_base/manifest_fields.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/simple_clock.h"
#include "hashing/hashing.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/service_endpoint.h"
#include "http/synchronous_request.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals::generation1 {

using content_system_base::ManifestDeserializationError;
using content_system_base::ManifestParsingError;
using fundamentals::ProductId;
namespace files = content_system_base;

namespace {

json::Object gen1ParsedDocument(const std::string& text) {
  return deserializeManifestContent(text, "Failed to deserialize the JSON. Manifest: ");
}

std::string stringifyJsonError(const json::Object& entry, const std::string& message) {
  return message + " JSON Contents: " + entry.stringify();
}

// Drops the first folder of a path with at least one folder before a name, or two folders.
std::string stripFrontDirIfAppropriate(const std::string& path) {
  const auto firstSlash = path.find('/');
  if (firstSlash == std::string::npos) return path;
  const auto rest = path.substr(firstSlash + 1);
  return rest.empty() ? path : rest;
}

// "a" below "__redist/X" is "__redist/X/a"; "sub/a" is "sub/__redist/X/a".
std::string belowTargetDirectory(const std::string& path, const std::string& targetDirectory) {
  const auto lastSlash = path.rfind('/', path.size() > 1 ? path.size() - 2 : 0);
  if (lastSlash == std::string::npos) return targetDirectory + "/" + path;
  return path.substr(0, lastSlash + 1) + targetDirectory + "/" + path.substr(lastSlash + 1);
}

// Absent, null or unconvertible flags are false.
bool gen1Flag(const json::Object& entry, const std::string& key) {
  try {
    return entry.get<fundamentals::Optional<bool>>(key).value_or(false);
  } catch (const std::exception&) {
    return false;
  }
}

void addGen1Chunk(files::PhysicalFile& file, const json::Object& entry, std::uint64_t size) {
  if (size == 0) return;
  const auto hash = entry.get<std::string>("hash");
  file.addChunk(entry.get<std::string>("url"), hash, size, hash, size, entry.get<std::uint64_t>("offset"), 0);
}

std::string gen1Md5(const json::Object& entry, std::uint64_t size) {
  return size == 0 ? std::string(hashing::md5HashOfEmptyFile) : entry.get<std::string>("hash");
}

std::string cleanedPath(const std::string& path) { return QDir::cleanPath(QString::fromStdString(path)).toStdString(); }

void fetchRedistributable(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                          const fundamentals::PauseSignal& pause, const json::Object& entry,
                          const std::vector<content_system_base::SupportInfo>& supportCommands,
                          ProductContents& contents) {
  const auto repositoryUrl = sendRequestAndObtainLink(
      sender, abort, pause, content_system_base::createDependenciesMainManifestRequest(1, false),
      "repository_manifest");
  if (abort) return;
  const auto repository = fetchAndParseManifestFile(sender, abort, pause, repositoryUrl);
  if (abort) return;
  const auto name = entry.get<std::string>("redist");
  const auto targetDirectory = content_system_base::checkedInstallPath(
      entry.has("targetDir") ? entry.get<std::string>("targetDir") : "__redist/" + name);
  content_system_base::ZarnSuppliedDependency dependency(name);
  dependency.executablePath = entry.has("executable") ? entry.get<std::string>("executable") : std::string();
  dependency.executableArguments = entry.has("argument") ? entry.get<std::string>("argument") : std::string();
  fetchAndParseRedistDepotManifest(sender, abort, pause, contents.productId(), repository, supportCommands, dependency,
                                   targetDirectory);
  if (abort) return;
  if (contents.hasDependency(name)) {
    service_library::Logger::Warning("Duplicate dependency {} detected in product {}; ignoring", name,
                                     contents.productId().str());
    return;
  }
  contents.dependencies().push_back(std::move(dependency));
}

}  // namespace

RepositoryManifestContents parseManifest(const std::string& text) {
  const auto document = gen1ParsedDocument(text);
  if (!document.has("product")) throw ManifestParsingError("Failed to locate the product JSON key. Manifest: " + text);
  const auto product = document.get<json::Object>("product");
  if (!product.has("depots")) throw ManifestParsingError("Failed to locate the depots JSON key. Manifest: " + text);
  json::Array<json::Object> depots;
  for (const auto& depot : product.get<json::Array<json::Object>>("depots").values()) depots.add(depot);
  if (!product.has("installDirectory")) {
    throw ManifestParsingError("Failed to locate the install directory JSON key. Manifest: " + text);
  }
  return {document, depots, product.get<std::string>("installDirectory") + ".app"};
}

http::HttpRequest createManifestDirectoryRequest(const ProductId& productId, std::uint64_t timestamp) {
  http::HttpRequest request(http::HttpRequest::AuthenticationMethod::NoAuthentication, http::HttpRequest::Type::Normal,
                            http::HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().contentSystemHost(false));
  request.path = "open_link";
  request.query.parameters.emplace("path", fmt::format("manifests/{}/{}/{}", productId.str(),
                                                       fundamentals::constants::operatingSystemType, timestamp));
  request.timeout = 10;
  return request;
}

std::string sendRequestAndObtainLinkWithProductId(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                                  const fundamentals::PauseSignal& pause, const ProductId& productId,
                                                  std::uint64_t timestamp) {
  auto request = createManifestDirectoryRequest(productId, timestamp);
  http::HttpResponse response;
  http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::TenAttempts, abort, pause,
                                         fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (abort) return {};
  if (!response.statusCode || !response.isSuccess() || response.content.isEmpty()) {
    throw ServerProblemError(fmt::format(
        "Http error, response code: {}",
        response.statusCode ? std::to_string(static_cast<std::int32_t>(*response.statusCode)) : std::string("<NULL>")));
  }
  return gen1ParsedDocument(response.content.toStdString()).get<std::string>("link");
}

json::Object fetchDepot(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                        const fundamentals::PauseSignal& pause, const ProductId& productId, std::uint64_t timestamp,
                        const std::string& depotFileName) {
  const auto link = sendRequestAndObtainLinkWithProductId(sender, abort, pause, productId, timestamp);
  if (abort) return {};
  const auto body = downloadSingleRepository(sender, abort, pause, link + "/" + depotFileName);
  if (abort) return {};
  return gen1ParsedDocument(body);
}

void fetchAndParseDepotFile(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                            const fundamentals::PauseSignal& pause, const json::Object& depot, std::uint64_t timestamp,
                            const std::vector<content_system_base::SupportInfo>& supportCommands,
                            ProductContents& contents) {
  if (!depot.has("manifest")) {
    if (depot.has("redist")) return fetchRedistributable(sender, abort, pause, depot, supportCommands, contents);
    throw ManifestParsingError("Failed to locate the manifest or redist JSON key. Manifest: " + depot.stringify());
  }
  if (!depot.has("gameIDs")) {
    throw ManifestParsingError("Failed to locate the gameIDs JSON key. Manifest: " + depot.stringify());
  }
  std::set<ProductId> productIds;
  for (const auto& id : depot.get<std::vector<std::string>>("gameIDs")) productIds.insert(ProductId(id));
  const auto document =
      fetchDepot(sender, abort, pause, contents.productId(), timestamp, depot.get<std::string>("manifest"));
  if (abort) return;
  if (!document.has("depot")) {
    throw ManifestParsingError("Failed to locate the depot JSON key. Manifest: " + document.stringify());
  }
  const auto depotObject = document.get<json::Object>("depot");
  if (!depotObject.has("files")) {
    throw ManifestParsingError("Failed to locate the \"files\" JSON key. Manifest: " + depotObject.stringify());
  }
  const auto entries = depotObject.get<json::Array<json::Object>>("files");
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const auto entry = entries.at(index);
    for (const auto& productId : productIds) {
      if (abort) return;
      contents.addGameContent(productId, toProductContentFile(entry, supportCommands, fundamentals::nullopt));
    }
  }
}

http::HttpRequest createRedistributableManifestsDirectoryRequest(std::uint64_t timestamp) {
  auto request = createManifestDirectoryRequest(ProductId(), timestamp);
  request.query.parameters.clear();
  request.query.parameters.emplace("path", fmt::format("redists/manifests/{}", timestamp));
  return request;
}

void fetchAndParseRedistDepotManifest(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                      const fundamentals::PauseSignal& pause, const ProductId&,
                                      const json::Object& repository,
                                      const std::vector<content_system_base::SupportInfo>& supportCommands,
                                      content_system_base::ZarnSuppliedDependency& dependency,
                                      const std::string& targetDirectory) {
  if (!repository.has("product")) {
    throw ManifestParsingError("Failed to locate the product JSON key. Manifest: " + repository.stringify());
  }
  const auto product = repository.get<json::Object>("product");
  if (!product.has("timestamp")) {
    throw ManifestParsingError("Failed to locate the timestamp JSON key. Manifest: " + repository.stringify());
  }
  if (!product.has("depots")) {
    throw ManifestParsingError("Failed to locate the depots JSON key. Manifest: " + product.stringify());
  }
  const auto timestamp = product.get<std::uint64_t>("timestamp");
  const auto executable = cleanedPath(dependency.executablePath);
  bool executableFound = false;
  for (const auto& depot : product.get<json::Array<json::Object>>("depots").values()) {
    if (!depot.has("manifest")) {
      throw ManifestParsingError("Failed to locate the manifest or redist JSON key. Manifest: " + depot.stringify());
    }
    if (!depot.has("gameIDs")) {
      throw ManifestParsingError("Failed to locate the gameIDs JSON key. Manifest: " + depot.stringify());
    }
    for (const auto& served : depot.get<std::vector<std::string>>("gameIDs")) {
      if (served != dependency.name()) continue;
      const auto link = sendRequestAndObtainLink(sender, abort, pause,
                                                 createRedistributableManifestsDirectoryRequest(timestamp), "link");
      if (abort) return;
      const auto document =
          fetchAndParseManifestFile(sender, abort, pause, link + "/" + depot.get<std::string>("manifest"));
      if (abort) return;
      if (!document.has("depot")) {
        throw ManifestParsingError("Failed to locate the depot JSON key. Manifest: " + document.stringify());
      }
      const auto depotObject = document.get<json::Object>("depot");
      if (!depotObject.has("files")) {
        throw ManifestParsingError("Failed to locate the files JSON key. Manifest: " + depotObject.stringify());
      }
      for (const auto& entry : depotObject.get<json::Array<json::Object>>("files").values()) {
        if (abort) return;
        auto file = toProductContentFile(entry, supportCommands, targetDirectory);
        executableFound = executableFound || cleanedPath(file->installPathFileName()) == executable;
        dependency.push_back(std::move(file));
      }
    }
  }
  // The installer may lie in any depot file serving the dependency, but it must lie in one.
  if (!dependency.executablePath.empty() && !executableFound) {
    throw ManifestParsingError(
        fmt::format("Unable to find matching executable dependency file for {}.", dependency.name()));
  }
}

std::unique_ptr<files::ProductContentFile> toProductContentFile(
    const json::Object& entry, const std::vector<content_system_base::SupportInfo>& supportCommands,
    const fundamentals::Optional<std::string>& targetDirectory) {
  const auto fail = [&](const std::string& message) {
    return ManifestParsingError(stringifyJsonError(entry, message));
  };
  const bool symlink = gen1Flag(entry, "symlinkType");
  const bool support = gen1Flag(entry, "support");
  const bool executable = gen1Flag(entry, "executable");
  const bool hidden = gen1Flag(entry, "hidden");
  const bool directory = entry.has("directory") && entry.get<bool>("directory");
  const auto path = [&] { return content_system_base::checkedInstallPath(entry.get<std::string>("path")); };
  const auto target = [&]() -> fundamentals::Optional<std::string> {
    if (!targetDirectory) return fundamentals::nullopt;
    return content_system_base::checkedInstallPath(*targetDirectory);
  }();

  if (directory) {
    if (target) return std::make_unique<files::DependencyDirectory>(belowTargetDirectory(path(), *target));
    if (executable || hidden) throw fail("The strong type does not support installed file attributes.");
    if (support) {
      auto directoryPath = path();
      if (directoryPath.empty() || directoryPath.back() != '/') directoryPath += '/';
      return std::make_unique<files::SupportDirectory>(stripFrontDirIfAppropriate(directoryPath));
    }
    return std::make_unique<files::GameDirectory>(path());
  }
  if (target) {
    if (symlink) throw fail("Symbolic links in dependencies are not supported.");
    const auto size = entry.get<std::uint64_t>("size");
    auto file = std::make_unique<files::DependencyFile>(belowTargetDirectory(path(), *target), gen1Md5(entry, size));
    file->sha256 = size == 0 ? fundamentals::Optional<std::string>(std::string(hashing::sha256HashOfEmptyFile))
                             : entry.get<fundamentals::Optional<std::string>>("sha256");
    file->attributes = {executable, hidden};
    addGen1Chunk(*file, entry, size);
    return file;
  }
  if (symlink) {
    if (support) throw fail("Symbolic links in support folders are not supported");
    if (executable || hidden) throw fail("The strong type does not support installed file attributes.");
    auto linkPath = path();
    const auto linkTarget = entry.get<std::string>("target");
    content_system_base::checkLinkTarget(linkPath, linkTarget);
    return std::make_unique<files::SymbolicLink>(std::move(linkPath), linkTarget);
  }
  if (!support) {
    if (!entry.has("path") || !entry.has("size"))
      throw fail("Failed to determine the supplied type of ProductContentFile. ");
    const auto size = entry.get<std::uint64_t>("size");
    auto file = std::make_unique<files::GameFile>(path(), gen1Md5(entry, size));
    file->attributes = {executable, hidden};
    addGen1Chunk(*file, entry, size);
    return file;
  }
  const auto supportPath = stripFrontDirIfAppropriate(path());
  const auto size = entry.get<std::uint64_t>("size");
  std::unique_ptr<files::GameFile> file;
  if (const auto* command = content_system_base::matchingSupportCommand(supportCommands, supportPath)) {
    file = std::make_unique<files::ExecutableSupportFile>(supportPath, gen1Md5(entry, size), command->arguments);
    file->attributes = {true, hidden};
  } else {
    file = std::make_unique<files::SupportFile>(supportPath, gen1Md5(entry, size));
    file->attributes = {executable, hidden};
  }
  addGen1Chunk(*file, entry, size);
  return file;
}

}  // namespace tavrel::content_system::internals::generation1
