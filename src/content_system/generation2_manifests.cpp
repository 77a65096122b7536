#include "content_system/generation2_manifests.h"

#include <chrono>
#include <memory>
#include <mutex>

#include <Poco/Exception.h>
#include <fmt/format.h>

#include "compression/compression.h"
#include "content_system/depot.h"
#include "content_system/hash_derived_uri.h"
#include "content_system/product_contents.h"
#include "content_system/server_problem_error.h"
#include "content_system_base/content_system_errors.h"
#include "content_system_base/manifest_fields.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/simple_clock.h"
#include "hashing/hashing.h"
#include "http/exploded_url.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "preferences/configuration_provider.h"
#include "security/rsa.h"
#include "security/signature.h"
#include "service_library/logger.h"

namespace tavrel::content_system {

using content_system_base::ConnectionProblemError;
using content_system_base::ManifestDeserializationError;
using content_system_base::ManifestHashError;
using content_system_base::ManifestParsingError;
using service_library::Logger;

namespace {

std::mutex depotManifestKeyMutex;
std::unique_ptr<security::RsaPublicKey> depotManifestKey;

std::string responseCodeText(const http::HttpResponse& response) {
  return response.statusCode ? std::to_string(static_cast<std::int32_t>(*response.statusCode)) : std::string("<NULL>");
}

}  // namespace

void setDepotManifestPublicKey(const security::RsaPublicKey& key) {
  std::lock_guard lock(depotManifestKeyMutex);
  depotManifestKey = std::make_unique<security::RsaPublicKey>(key);
}

bool verifyDepotManifest(const std::string& data, const security::Signature& signature) {
  std::unique_ptr<security::RsaPublicKey> key;
  {
    std::lock_guard lock(depotManifestKeyMutex);
    if (!depotManifestKey) {
      Logger::Error("No public key of the content system is installed; depot manifest signatures cannot verify.");
      return false;
    }
    key = std::make_unique<security::RsaPublicKey>(*depotManifestKey);
  }
  try {
    return security::verify(signature, *key, data);
  } catch (const std::exception& error) {
    Logger::Error("Depot manifest signature check failed: {}", error.what());
    return false;
  }
}

namespace internals {

http::HttpRequest createManifestOrDepotFileRequest(const std::string& url) {
  const auto exploded = http::explodeUrl(url);
  http::HttpRequest request(http::HttpRequest::AuthenticationMethod::NoAuthentication, http::HttpRequest::Type::Normal,
                            http::HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.endpoint = exploded.endpoint;
  request.path = exploded.path;
  request.query = exploded.query;
  request.timeout = 100;
  request.acceptEncoding = static_cast<std::uint32_t>(http::HttpRequest::AcceptEncoding::Identity);
  return request;
}

std::string downloadSingleRepository(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                     const fundamentals::PauseSignal& pause, const std::string& url) {
  const auto exploded = http::explodeUrl(url);
  auto request = createManifestOrDepotFileRequest(url);
  http::HttpResponse response;
  http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::FiveAttempts, abort, pause,
                                         fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (abort) return {};
  if (!response.statusCode) {
    throw ConnectionProblemError(
        fmt::format("Failed to download the file: {:o}. Response code '{}'", exploded, responseCodeText(response)));
  }
  if (static_cast<std::int32_t>(*response.statusCode) != 200 || response.content.isEmpty()) {
    throw ServerProblemError(fmt::format("Failed to download the file: {:o}. Server responded with code '{}'", exploded,
                                         responseCodeText(response)));
  }
  return response.content.toStdString();
}

json::Object deserializeManifestContent(const std::string& text, const std::string& errorPrefix) {
  fundamentals::Optional<json::Object> document;
  try {
    document = json::Object::parse(text);
  } catch (const std::exception& cause) {
    throw ManifestDeserializationError(errorPrefix + text, cause);
  }
  if (!document) throw ManifestDeserializationError(errorPrefix + text);
  return *document;
}

std::string sendRequestAndObtainLink(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                     const fundamentals::PauseSignal& pause, const http::HttpRequest& request,
                                     const std::string& key) {
  auto sent = request;
  http::HttpResponse response;
  http::synchronous_request::makeRequest(sender, sent, response, http::RetryPolicy::TenAttempts, abort, pause,
                                         fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (abort) return {};
  if (!response.statusCode) throw ConnectionProblemError(fmt::format("Failed fetching manifest: {:uo}", sent));
  if (!response.isSuccess() || response.content.isEmpty()) {
    throw ServerProblemError(
        fmt::format("Http error for url {:uo}, response code: {}", sent, responseCodeText(response)));
  }
  fundamentals::Optional<json::Object> answer;
  try {
    answer = json::Object::parse(response.content.toStdString());
  } catch (const std::exception& cause) {
    throw ManifestDeserializationError(std::string("Problem deserializing response. Exception: ") + cause.what(),
                                       cause);
  }
  if (!answer) throw ManifestDeserializationError("Problem deserializing response.");
  return answer->get<std::string, ManifestDeserializationError>(key);
}

json::Object fetchAndParseManifestFile(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                       const fundamentals::PauseSignal& pause, const std::string& url) {
  const auto body = downloadSingleRepository(sender, abort, pause, url);
  if (abort) return {};
  const auto document = deserializeManifestContent(body, "Failed to deserialize the depot JSON. Manifest: ");
  return document;
}

fundamentals::Optional<ManifestFetchResult> fetchDecompressVerifyAndDeserializeManifestFile(
    http::RequestSender& sender, const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
    const std::string& url, const std::string& expectedMd5,
    const fundamentals::Optional<security::Signature>& signature) {
  auto bytes = downloadSingleRepository(sender, abort, pause, url);
  if (abort) return fundamentals::nullopt;
  const auto actualMd5 = hashing::md5StringHasher(bytes);
  if (actualMd5 != expectedMd5) {
    throw ManifestHashError(
        fmt::format("Manifest hash did not match expected hash. Expected: {} Actual: {}", expectedMd5, actualMd5));
  }
  if (signature && !verifyDepotManifest(bytes, *signature)) {
    throw ManifestParsingError(fmt::format("Depot manifest '{}' has invalid signature!", expectedMd5));
  }
  const auto text = compression::decompress(bytes);
  const auto manifest = deserializeManifestContent(text, "Failed to deserialize the depot JSON. Manifest: ");
  return ManifestFetchResult{manifest, std::move(bytes)};
}

namespace generation2 {

using content_system_base::generation2::ProductContentFileType;

RepositoryManifestContents parseManifest(const std::string& text) {
  const auto manifest = deserializeManifestContent(text, "Failed to deserialize the JSON. Manifest: ");
  try {
    json::verifyFieldNotNull("Game manifest", manifest, "depots");
    json::verifyFieldNotNull("Game manifest", manifest, "installDirectory");
    RepositoryManifestContents contents{manifest, manifest.get<json::Array<json::Object>>("depots", "Game manifest"),
                                        manifest.get<std::string>("installDirectory", "Game manifest"), false};
    try {
      contents.scriptInterpreter =
          manifest.get<fundamentals::Optional<bool>>("scriptInterpreter", "Game manifest").value_or(false);
    } catch (const std::exception&) {
      // A value that does not read as a boolean means no interpreter.
    }
    return contents;
  } catch (const content_system_base::ContentSystemError&) {
    throw;
  } catch (const std::exception& cause) {
    throw ManifestParsingError("Failed parsing product manifest: " + text, cause);
  }
}

void fetchAndParseDepotFile(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                            const fundamentals::PauseSignal& pause, const ProductDepot& depot,
                            const std::string& baseUrl,
                            const std::vector<content_system_base::SupportInfo>& supportCommands,
                            ProductContents& contents, ProductContentFileType type,
                            const fundamentals::Optional<content_system_base::DiffPatchAlgorithm>& algorithm) {
  const bool dlcDepot = depot.productId() != contents.productId();
  const auto url = createHashDerivedUri(baseUrl, depot.manifest());
  const auto fetched = fetchDecompressVerifyAndDeserializeManifestFile(sender, abort, pause, url, depot.manifest(),
                                                                       fundamentals::nullopt);
  if (abort || !fetched) return;
  json::verifyFieldNotNull("Depot manifest", fetched->manifest, "depot");
  const auto depotObject = fetched->manifest.get<json::Object, ManifestParsingError>("depot", "Depot manifest");
  json::verifyFieldNotNull("Depot object", depotObject, "items");
  fundamentals::Optional<std::string> containerMd5;
  if (depotObject.has("smallFilesContainer")) {
    contents.addGameContent(depot.productId(),
                            content_system_base::generation2::extractSmallFilesContainer(
                                depotObject, type == ProductContentFileType::DiffPatch, containerMd5));
  }
  const auto items = depotObject.get<json::Array<json::Object>, ManifestParsingError>("items", "Depot object");
  std::size_t count = 0;
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (abort) return;
    contents.addGameContent(depot.productId(), content_system_base::generation2::toProductContentFile(
                                                   items.at(index), supportCommands, containerMd5, type, algorithm));
    ++count;
  }
  Logger::Info("Found {} file(s) for product {}{} depot {}", count, contents.productId().str(),
               dlcDepot ? fmt::format(" (DLC {})", depot.productId().str()) : std::string(), depot.manifest());
}

http::HttpRequest createDependencyManifestsDirectoryRequest() {
  http::HttpRequest request(http::HttpRequest::AuthenticationMethod::NoAuthentication, http::HttpRequest::Type::Normal,
                            http::HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().contentSystemHost(false));
  request.path = "open_link";
  request.query.parameters.emplace("generation", "2");
  request.query.parameters.emplace("path", "dependencies/meta/");
  request.timeout = 10;
  request.acceptEncoding = static_cast<std::uint32_t>(http::HttpRequest::AcceptEncoding::Identity);
  return request;
}

}  // namespace generation2
}  // namespace internals
}  // namespace tavrel::content_system
