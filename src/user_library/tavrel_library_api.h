#pragma once
// `TavrelLibraryApi` is the client of the library service: it adds, updates and removes the
// user's releases and reads the user's library. Built per call or per operation. Every write
// holds the process-wide library write lock exclusively (for the call, or through a
// `TavrelLibraryWriteLock` held by the caller across several calls); reads hold it shared.
//
//   TavrelLibraryApi api(sender, abortSignal);
//   auto hold = api.lockForWriting();           // may be released on another thread
//   api.add(platform, informations, hold);
//   api.update(keys, information, GameInformationSource::Imported, hold);
//   api.deleteImage(key, OverridableImage::Background);
//   const auto releases = api.fetchLibraryReleases();

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "external_platforms/subscription_name.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/supported_platform.h"
#include "http/response_fetcher.h"
#include "user_library/game_release_information.h"
#include "user_library/overridable_image.h"

namespace tavrel::user_library::internals {

struct LibraryObject {
  fundamentals::GameReleaseKey gameReleaseKey;
  std::optional<bool> isOwned;
  std::optional<std::set<external_platforms_fundamentals::SubscriptionName>> subscriptions;
  std::optional<std::chrono::sys_seconds> ownedSince;
  std::optional<std::chrono::sys_seconds> dateCreated;
};

// The exclusive hold of the library write lock. Not a thread-bound mutex ownership: the chain of
// operations that holds it may end on another thread than the one that took it.
class TavrelLibraryWriteLock {
public:
  TavrelLibraryWriteLock(TavrelLibraryWriteLock&& other) noexcept;
  TavrelLibraryWriteLock& operator=(TavrelLibraryWriteLock&& other) noexcept;
  TavrelLibraryWriteLock(const TavrelLibraryWriteLock&) = delete;
  TavrelLibraryWriteLock& operator=(const TavrelLibraryWriteLock&) = delete;
  ~TavrelLibraryWriteLock();

  bool ownsLock() const { return owned_; }

private:
  friend class TavrelLibraryApi;
  explicit TavrelLibraryWriteLock(bool owned);

  bool owned_ = false;
};

class TavrelLibraryApi : public http::ResponseFetcher {
public:
  using Informations = std::vector<GameReleaseInformation>;

  TavrelLibraryApi(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal);

  // Waits while readers or another writer hold the lock; a hold that owns nothing when the abort
  // signal was raised first.
  TavrelLibraryWriteLock lockForWriting();

  // Each write returns when the service accepted it or the abort signal is raised, and throws
  // `ResponseFetcherError` otherwise.
  void add(const fundamentals::SupportedPlatform& platform, std::span<const GameReleaseInformation> informations);
  void add(const fundamentals::SupportedPlatform& platform, const GameReleaseInformation& information);
  void add(const fundamentals::SupportedPlatform& platform, std::span<const GameReleaseInformation> informations,
           const TavrelLibraryWriteLock& held);

  void update(std::span<const fundamentals::GameReleaseKey> keys, const GameReleaseInformation& information,
              GameInformationSource source);
  void update(std::span<const fundamentals::GameReleaseKey> keys, const GameReleaseInformation& information,
              GameInformationSource source, const TavrelLibraryWriteLock& held);
  void update(const GameReleaseInformation& information, GameInformationSource source);

  void remove(const fundamentals::GameReleaseKey& key);
  void remove(std::span<const fundamentals::GameReleaseKey> keys, const TavrelLibraryWriteLock& held);

  // The user's own image of that kind, of one release or of several in one request.
  void deleteImages(const std::vector<fundamentals::GameReleaseKey>& keys, OverridableImage image);
  void deleteImage(const fundamentals::GameReleaseKey& key, OverridableImage image);

  // All pages in response order; stops early, keeping what was read, when aborted.
  std::vector<LibraryObject> fetchLibraryReleases();
  // Always asks the service: a cached answer would keep a just-bought release not owned. Empty
  // when the service has no entry or the abort signal is raised.
  std::optional<LibraryObject> fetchRelease(const fundamentals::GameReleaseKey& key);

private:
  void addHeld(const fundamentals::SupportedPlatform& platform, std::span<const GameReleaseInformation> informations);
  void updateHeld(std::span<const fundamentals::GameReleaseKey> keys, const GameReleaseInformation& information,
                  GameInformationSource source);
  void removeHeld(const fundamentals::GameReleaseKey& key);
};

// The product id as one percent-encoded path segment, so that no id can change the path or query
// of a request; throws `TracedError` for an empty id and for "." or "..", which cannot be one.
std::string libraryPathSegment(const std::string& text);

}  // namespace tavrel::user_library::internals
