#include "user_library/tavrel_library_api.h"

#include <condition_variable>
#include <mutex>
#include <sstream>

#include <Poco/JSON/Object.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "backend_apis/backend_request.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/chrono_algorithms.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"

namespace tavrel::user_library::internals {

using external_platforms_fundamentals::SubscriptionName;
using fundamentals::GameReleaseKey;
using fundamentals::SupportedPlatform;

namespace {

// Readers and one writer, without thread ownership: a hold taken on one thread may be given
// back on another.
class LibraryWriteGate {
public:
  // False when the abort signal was raised before the lock was free.
  bool lock(const fundamentals::AbortSignal& abortSignal) {
    std::unique_lock guard(mutex_);
    while (writer_ || readers_ > 0) {
      if (abortSignal) return false;
      changed_.wait_for(guard, std::chrono::milliseconds(20));
    }
    writer_ = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard guard(mutex_);
      writer_ = false;
    }
    changed_.notify_all();
  }
  void lockShared() {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] { return !writer_; });
    ++readers_;
  }
  void unlockShared() {
    {
      std::lock_guard guard(mutex_);
      --readers_;
    }
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool writer_ = false;
  int readers_ = 0;
};

LibraryWriteGate& libraryWriteGate() {
  static LibraryWriteGate gate;
  return gate;
}

struct LibraryReadHold {
  LibraryReadHold() { libraryWriteGate().lockShared(); }
  ~LibraryReadHold() { libraryWriteGate().unlockShared(); }
  LibraryReadHold(const LibraryReadHold&) = delete;
  LibraryReadHold& operator=(const LibraryReadHold&) = delete;
};

http::HttpRequest libraryRequest(http::HttpMethod method, const std::string& path, std::int64_t timeout) {
  return backend_apis::internals::serviceRequest(preferences::ConfigurationProvider::instance().libraryHost(false),
                                                 method, http::HttpRequest::Priority::Medium, path, timeout);
}

std::string releasePath(std::uint64_t userId, const GameReleaseKey& key) {
  return fmt::format("users/{}/platforms/{}/external_releases/{}", userId, libraryPathSegment(key.platform().str()),
                     libraryPathSegment(key.platformProductId()));
}

std::string quotedKeys(std::span<const GameReleaseKey> keys) {
  std::vector<std::string> texts;
  for (const auto& key : keys) texts.push_back(key.str());
  return fmt::format("{}", fmt::join(texts, "', '"));
}

json::Array<json::Object> releaseIds(std::span<const GameReleaseKey> keys) {
  json::Array<json::Object> ids;
  for (const auto& key : keys) {
    ids.add(json::Object().set("platform_id", key.platform().str()).set("external_id", key.platformProductId()));
  }
  return ids;
}

std::optional<std::chrono::sys_seconds> libraryTime(const json::Object& object, const std::string& name) {
  if (!object.has(name) || object.isNull(name)) return std::nullopt;
  const auto value = object.underlying().get(name);
  if (value.isString()) {
    return std::chrono::floor<std::chrono::seconds>(
        fundamentals::chrono_algorithms::parseIso8601(value.extract<std::string>()));
  }
  return std::chrono::sys_seconds(std::chrono::seconds(value.convert<std::int64_t>()));
}

LibraryObject libraryObjectFrom(const json::Object& object) {
  LibraryObject release{
      GameReleaseKey(SupportedPlatform(object.get<std::string>("platform_id")), object.get<std::string>("external_id")),
      std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  if (object.has("owned") && !object.isNull("owned")) release.isOwned = object.get<bool>("owned");
  if (object.has("subscriptions") && !object.isNull("subscriptions")) {
    std::set<SubscriptionName> names;
    for (const auto& element : object.get<json::Array<json::Object>>("subscriptions").values()) {
      names.insert(SubscriptionName{element.get<std::string>("name")});
    }
    release.subscriptions = std::move(names);
  }
  release.ownedSince = libraryTime(object, "owned_since");
  release.dateCreated = libraryTime(object, "date_created");
  return release;
}

}  // namespace

std::string libraryPathSegment(const std::string& text) {
  // URL normalisation decodes "%2E", so a segment of dots alone cannot be sent safely at all.
  if (text.empty() || text.find_first_not_of('.') == std::string::npos) {
    throw error_handling::TracedError(fmt::format("'{}' cannot be sent as a Tavrel Library path segment.", text));
  }
  return backend_apis::internals::percentEncoded(text);
}

TavrelLibraryWriteLock::TavrelLibraryWriteLock(bool owned) : owned_(owned) {}

TavrelLibraryWriteLock::TavrelLibraryWriteLock(TavrelLibraryWriteLock&& other) noexcept
    : owned_(std::exchange(other.owned_, false)) {}

TavrelLibraryWriteLock& TavrelLibraryWriteLock::operator=(TavrelLibraryWriteLock&& other) noexcept {
  if (this != &other) {
    if (owned_) libraryWriteGate().unlock();
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

TavrelLibraryWriteLock::~TavrelLibraryWriteLock() {
  if (owned_) libraryWriteGate().unlock();
}

TavrelLibraryApi::TavrelLibraryApi(http::AuthenticatedRequestSender& sender,
                                   const fundamentals::AbortSignal& abortSignal)
    : ResponseFetcher(sender, abortSignal) {}

TavrelLibraryWriteLock TavrelLibraryApi::lockForWriting() {
  return TavrelLibraryWriteLock(libraryWriteGate().lock(abortSignal));
}

void TavrelLibraryApi::add(const SupportedPlatform& platform, std::span<const GameReleaseInformation> informations) {
  const auto hold = lockForWriting();
  if (!hold.ownsLock()) return;
  addHeld(platform, informations);
}

void TavrelLibraryApi::add(const SupportedPlatform& platform, const GameReleaseInformation& information) {
  add(platform, std::span<const GameReleaseInformation>(&information, 1));
}

void TavrelLibraryApi::add(const SupportedPlatform& platform, std::span<const GameReleaseInformation> informations,
                           const TavrelLibraryWriteLock& held) {
  if (!held.ownsLock()) throw error_handling::TracedError("The library write lock passed to add is not held.");
  addHeld(platform, informations);
}

void TavrelLibraryApi::addHeld(const SupportedPlatform& platform,
                               std::span<const GameReleaseInformation> informations) {
  json::Array<json::Object> body;
  for (const auto& information : informations) {
    body.add(json::Object()
                 .set("external_id", information.grk().platformProductId())
                 .set("data", createAddOwnedGameReleaseBody(information, GameInformationSource::Imported)));
  }
  auto request = libraryRequest(
      http::HttpMethod::Post,
      fmt::format("users/{}/platforms/{}/external_releases", sender.userId(), libraryPathSegment(platform.str())), 10);
  std::ostringstream text;
  body.underlying().stringify(text);
  backend_apis::internals::setJsonBody(request, text.str());
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (abortSignal || backend_apis::internals::hasStatus(response, 201)) return;
  throw http::ResponseFetcherError(
      request.path,
      fmt::format("Failed batch-adding releases for platform '{}' in Tavrel Library: {}.", platform,
                  response.statusCode ? fmt::format("HTTP {}", *response.statusCode) : std::string("no response")));
}

void TavrelLibraryApi::update(std::span<const GameReleaseKey> keys, const GameReleaseInformation& information,
                              GameInformationSource source) {
  const auto hold = lockForWriting();
  if (!hold.ownsLock()) return;
  updateHeld(keys, information, source);
}

void TavrelLibraryApi::update(std::span<const GameReleaseKey> keys, const GameReleaseInformation& information,
                              GameInformationSource source, const TavrelLibraryWriteLock& held) {
  if (!held.ownsLock()) throw error_handling::TracedError("The library write lock passed to update is not held.");
  updateHeld(keys, information, source);
}

void TavrelLibraryApi::update(const GameReleaseInformation& information, GameInformationSource source) {
  update(std::span<const GameReleaseKey>(&information.grk(), 1), information, source);
}

void TavrelLibraryApi::updateHeld(std::span<const GameReleaseKey> keys, const GameReleaseInformation& information,
                                  GameInformationSource source) {
  if (keys.empty()) return;
  const auto data = createAddOwnedGameReleaseBody(information, source);
  http::HttpRequest request = [&] {
    if (keys.size() == 1) {
      auto single = libraryRequest(http::HttpMethod::Put, releasePath(sender.userId(), keys.front()), 10);
      backend_apis::internals::setJsonBody(single, data.stringify());
      return single;
    }
    auto several =
        libraryRequest(http::HttpMethod::Put, fmt::format("users/{}/external_releases", sender.userId()), 10);
    backend_apis::internals::setJsonBody(
        several, json::Object().set("release_per_platform_ids", releaseIds(keys)).set("data", data).stringify());
    return several;
  }();
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (abortSignal || backend_apis::internals::hasStatus(response, 204)) return;
  throw http::ResponseFetcherError(
      request.path,
      fundamentals::Optional<std::string>(
          fmt::format("Failed updating {} release(s) ('{}') in Tavrel Library.", keys.size(), quotedKeys(keys))),
      response.statusCode);
}

void TavrelLibraryApi::remove(const GameReleaseKey& key) {
  const auto hold = lockForWriting();
  if (!hold.ownsLock()) return;
  removeHeld(key);
}

void TavrelLibraryApi::remove(std::span<const GameReleaseKey> keys, const TavrelLibraryWriteLock& held) {
  if (!held.ownsLock()) throw error_handling::TracedError("The library write lock passed to remove is not held.");
  for (const auto& key : keys) removeHeld(key);
}

void TavrelLibraryApi::removeHeld(const GameReleaseKey& key) {
  auto request = libraryRequest(http::HttpMethod::Delete, releasePath(sender.userId(), key), 10);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (abortSignal || backend_apis::internals::hasStatus(response, 204)) return;
  throw http::ResponseFetcherError(
      request.path,
      fundamentals::Optional<std::string>(fmt::format("Failed deleting release '{}' from Tavrel Library.", key)),
      response.statusCode);
}

void TavrelLibraryApi::deleteImages(const std::vector<GameReleaseKey>& keys, OverridableImage image) {
  if (keys.empty()) return;
  const auto hold = lockForWriting();
  if (!hold.ownsLock()) return;
  const auto imageName = libraryImageName(image);
  http::HttpRequest request = [&] {
    if (keys.size() == 1) {
      return libraryRequest(http::HttpMethod::Delete, releasePath(sender.userId(), keys.front()) + "/" + imageName, 10);
    }
    auto several = libraryRequest(http::HttpMethod::Delete,
                                  fmt::format("users/{}/external_releases_images/{}", sender.userId(), imageName), 10);
    backend_apis::internals::setJsonBody(several,
                                         json::Object().set("release_per_platform_ids", releaseIds(keys)).stringify());
    return several;
  }();
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (abortSignal || backend_apis::internals::hasStatus(response, 204)) return;
  throw http::ResponseFetcherError(
      request.path,
      fundamentals::Optional<std::string>(
          fmt::format("Failed deleting release '{}' background from Tavrel Library.", quotedKeys(keys))),
      response.statusCode);
}

void TavrelLibraryApi::deleteImage(const GameReleaseKey& key, OverridableImage image) {
  deleteImages(std::vector<GameReleaseKey>{key}, image);
}

std::vector<LibraryObject> TavrelLibraryApi::fetchLibraryReleases() {
  const LibraryReadHold hold;
  std::vector<LibraryObject> releases;
  const auto userId = sender.userId();
  fetchAndParsePaginatedResponse(
      [&](const fundamentals::Optional<std::string>& token) {
        auto request = libraryRequest(http::HttpMethod::Get, fmt::format("users/{}/releases", userId), 20);
        backend_apis::internals::acceptJson(request);
        backend_apis::internals::addPageToken(request, token);
        return request;
      },
      [&](const Poco::JSON::Object& item) {
        releases.push_back(libraryObjectFrom(json::Object::fromPoco(item)));
        return !abortSignal;
      });
  return releases;
}

std::optional<LibraryObject> TavrelLibraryApi::fetchRelease(const GameReleaseKey& key) {
  const LibraryReadHold hold;
  auto request = libraryRequest(http::HttpMethod::Get, releasePath(sender.userId(), key), 20);
  backend_apis::internals::acceptJson(request);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (abortSignal || backend_apis::internals::hasStatus(response, 404)) return std::nullopt;
  if (!response.isSuccess()) throw http::ResponseFetcherError(request.path, response.statusCode);
  const auto object = json::Object::fromBytes(response.content);
  if (!object) throw http::ResponseFetcherError(request.path, std::string("Failed to deserialize response."));
  return libraryObjectFrom(*object);
}

}  // namespace tavrel::user_library::internals
