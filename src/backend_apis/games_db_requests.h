#pragma once
// Requests to the store's games database (release and game metadata, search by title, recently
// updated releases, recently popular games), the process-wide store of the library certificates
// that release requests carry, and the location of the TLS root bundle.
//
//   const auto certificate = LibraryCertificateStorage::Instance().certificate(userId, key);
//   sender.sendRequest(http_request::createGetGamesDbForReleaseRequest(key, certificate), listener);
//
// Every games-database request carries the "_nocache" parameter while that setting is set.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "file_system/path.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "fundamentals/singleton.h"
#include "games_db_data/game_ids.h"
#include "http/http_request.h"

namespace tavrel::backend_apis {

// Certificates are opaque texts that the library service hands out per user and release.
class LibraryCertificateStorage : public fundamentals::Singleton<LibraryCertificateStorage, std::mutex> {
public:
  fundamentals::Optional<std::string> certificate(std::uint64_t userId, const fundamentals::GameReleaseKey& key) const;
  void setCertificate(std::uint64_t userId, const fundamentals::GameReleaseKey& key, const std::string& certificate);
  void clearAllCertficates();

private:
  friend class fundamentals::Singleton<LibraryCertificateStorage, std::mutex>;
  LibraryCertificateStorage() = default;

  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::unordered_map<fundamentals::GameReleaseKey, std::string>> certificates_;
};

// "rootCA.pem" in the application's resources, the only trust anchor of the client's HTTPS.
const file_system::Path& certificatePath();

namespace http_request {

// With a certificate the request also carries the access token.
http::HttpRequest createGetGamesDbForReleaseRequest(const fundamentals::GameReleaseKey& key,
                                                    const fundamentals::Optional<std::string>& certificate);
http::HttpRequest createGetGamesDbForReleaseRequest(const games_db_data::ReleaseId& releaseId,
                                                    const fundamentals::Optional<std::string>& certificate);
// The id is percent-encoded into one path segment.
http::HttpRequest createGetGamesDbForGameRequest(const games_db_data::GameId& gameId);
// The title is percent-encoded byte by byte; only RFC 3986 unreserved characters stay.
http::HttpRequest createGetGameIdsRequest(const std::string& title);
http::HttpRequest createGetUpdatedReleasesRequest(
    std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds> since,
    const fundamentals::Optional<std::string>& pageToken);
http::HttpRequest recentlyPopularRequest();

}  // namespace http_request

}  // namespace tavrel::backend_apis
