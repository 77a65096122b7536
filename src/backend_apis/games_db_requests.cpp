#include "backend_apis/games_db_requests.h"

#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "fundamentals/string_algorithms.h"
#include "preferences/configuration_provider.h"
#include "preferences/preferences.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"

namespace tavrel::backend_apis {

using fundamentals::Optional;
using http::HttpRequest;
using service_library::Logger;

namespace {

constexpr const char* libraryCertificateHeader = "X-ZARN-Library-Cert";

HttpRequest createEmptyRequest(http::HttpMethod method, std::int64_t timeout, const std::string& path) {
  auto request = internals::serviceRequest(preferences::ConfigurationProvider::instance().gamesDbHost(false), method,
                                           HttpRequest::Priority::Medium, path, timeout, true,
                                           HttpRequest::AuthenticationMethod::NoAuthentication);
  internals::acceptJson(request);
  request.headers.replace("Content-Type", "application/json");
  const auto noCache = fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance().gamesDbNoCacheParam();
  if (noCache && !noCache->empty()) request.query.parameters.emplace("_nocache", *noCache);
  return request;
}

// The access token goes with the certificate: the service checks both against one user.
HttpRequest releaseRequest(const std::string& path, const Optional<std::string>& certificate) {
  auto request = createEmptyRequest(http::HttpMethod::Get, 20, path);
  if (certificate) {
    request.headers.replace(libraryCertificateHeader, *certificate);
    request.authenticationMethod = HttpRequest::AuthenticationMethod::AuthorizationHeader;
  }
  return request;
}

}  // namespace

Optional<std::string> LibraryCertificateStorage::certificate(std::uint64_t userId,
                                                             const fundamentals::GameReleaseKey& key) const {
  std::lock_guard lock(mutex_);
  const auto user = certificates_.find(userId);
  if (user == certificates_.end()) return fundamentals::nullopt;
  const auto found = user->second.find(key);
  if (found == user->second.end()) return fundamentals::nullopt;
  return found->second;
}

void LibraryCertificateStorage::setCertificate(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                                               const std::string& certificate) {
  Logger::Debug("Setting library certificate for user '{}' and game '{}': {}", userId, key,
                fundamentals::string_algorithms::obfuscate(certificate));
  std::lock_guard lock(mutex_);
  certificates_[userId][key] = certificate;
}

void LibraryCertificateStorage::clearAllCertficates() {
  Logger::Warning("Clearing all certificates from Certificate storage!");
  std::lock_guard lock(mutex_);
  certificates_.clear();
}

const file_system::Path& certificatePath() {
  static const file_system::Path path =
      file_system::Path(service_library::ApplicationEnvironment::GetResourceDirectoryPath()) / "rootCA.pem";
  return path;
}

namespace http_request {

HttpRequest createGetGamesDbForReleaseRequest(const fundamentals::GameReleaseKey& key,
                                              const Optional<std::string>& certificate) {
  return releaseRequest(fmt::format("platforms/{}/external_releases/{}", key.platform(), key.platformProductId()),
                        certificate);
}

HttpRequest createGetGamesDbForReleaseRequest(const games_db_data::ReleaseId& releaseId,
                                              const Optional<std::string>& certificate) {
  return releaseRequest(fmt::format("releases/{}", releaseId), certificate);
}

HttpRequest createGetGamesDbForGameRequest(const games_db_data::GameId& gameId) {
  return createEmptyRequest(http::HttpMethod::Get, 20, "games/" + internals::percentEncoded(gameId.str()));
}

HttpRequest createGetGameIdsRequest(const std::string& title) {
  auto request = createEmptyRequest(http::HttpMethod::Get, 5, "games");
  request.authenticationMethod = HttpRequest::AuthenticationMethod::AuthorizationHeader;
  request.query.parameters.emplace("title", internals::percentEncoded(title));
  return request;
}

HttpRequest createGetUpdatedReleasesRequest(
    std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds> since,
    const Optional<std::string>& pageToken) {
  auto request = createEmptyRequest(http::HttpMethod::Get, 5, "updated_releases");
  request.useETagCache = false;
  request.query.parameters.emplace("updated_since", std::to_string(since.time_since_epoch().count()));
  internals::addPageToken(request, pageToken);
  return request;
}

HttpRequest recentlyPopularRequest() {
  auto request = createEmptyRequest(http::HttpMethod::Get, 5, "games/global_recently_popular");
  request.query.parameters.emplace("released", "true");
  return request;
}

}  // namespace http_request

}  // namespace tavrel::backend_apis
