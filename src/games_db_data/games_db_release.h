#pragma once
// Games and releases of the store's games database. A `GamesDbGame` is a game with its
// backend id, its parent game and its release keys on every platform; a `GamesDbRelease` is one
// release on one platform with its game, DLC keys and supported operating systems. A release
// answers every common value (games_db_object.h) from its game when it has none of its own,
// except its type.
//
//   auto release = GamesDbRelease::fromJson(key, *json, Language::NeutralLanguage, abort, pause);
//   release.title();                 // the release's title, else its game's
//   isDlc(release);                  // from "type", else from whether "parent_id" is set
//   gamesDbReleaseCachedItemProvider().item(key);      // a release cached earlier
//
// A release entry on a platform the client cannot build a key for is skipped with a warning and
// a problem report of each kind.

#include <set>
#include <string>
#include <vector>

#include "backend_apis/cached_items_providers.h"
#include "client_base/supported_operating_system.h"
#include "fundamentals/supported_platform.h"
#include "games_db_data/game_ids.h"
#include "games_db_data/games_db_object.h"
#include "problem_reports/external_integrations_failed_type.h"

namespace tavrel::games_db {

// How an answer gave the parent of an object: absent, null, or an id.
template <typename Id>
struct ParentIdOf {
  GamesDbObject::FieldState state = GamesDbObject::FieldState::Absent;
  Optional<Id> id;

  // Ids compare only when both are present.
  friend bool operator==(const ParentIdOf& left, const ParentIdOf& right) {
    if (left.state != right.state) return false;
    return left.state != GamesDbObject::FieldState::Present || left.id == right.id;
  }
};

class GamesDbGame : public GamesDbObject {
public:
  using ParentId = ParentIdOf<games_db_data::GameId>;

  GamesDbGame() = default;
  explicit GamesDbGame(GamesDbObject object) : GamesDbObject(std::move(object)) {}

  static GamesDbGame fromJson(const fundamentals::GameReleaseKey& key, const Poco::JSON::Object& object,
                              const fundamentals::language::Language& language, const fundamentals::AbortSignal& abort,
                              const fundamentals::PauseSignal& pause);

  const Optional<games_db_data::GameId>& backendId() const { return backendId_; }
  const ParentId& parentId() const { return parentId_; }
  std::vector<fundamentals::GameReleaseKey> releases() const { return releases_; }
  // The game's key on the platform "generic"; empty without a backend id.
  Optional<fundamentals::GameReleaseKey> genericGrk() const;

  void setBackendId(const Optional<games_db_data::GameId>& id) { backendId_ = id; }
  void setParentId(const ParentId& id) { parentId_ = id; }

  friend bool operator==(const GamesDbGame&, const GamesDbGame&) = default;

private:
  Optional<games_db_data::GameId> backendId_;
  ParentId parentId_;
  std::vector<fundamentals::GameReleaseKey> releases_;
};

class GamesDbRelease : public GamesDbObject {
public:
  using ParentId = ParentIdOf<games_db_data::ReleaseId>;

  GamesDbRelease() = default;
  explicit GamesDbRelease(GamesDbObject object) : GamesDbObject(std::move(object)) {}
  GamesDbRelease(Optional<games_db_data::ReleaseId> backendId, fundamentals::GameReleaseKey key,
                 Optional<std::string> title, Optional<TimePoint> firstTimePublishedDate, Optional<std::string> summary,
                 std::vector<std::string> genres, std::vector<std::string> themes, std::vector<std::string> publishers,
                 std::vector<std::string> developers, std::vector<client_base::ProductVideo> videos,
                 Optional<UserLibraryImage> background, Optional<UserLibraryImage> verticalCover,
                 Optional<UserLibraryImage> squareIcon, std::vector<UserLibraryImage> screenshots,
                 std::vector<UserLibraryImage> artworks, ParentId parentId, Optional<bool> isVisibleInLibrary,
                 Optional<float> criticsScore, Type type, Optional<std::string> sortingTitle);

  static GamesDbRelease fromJson(const fundamentals::GameReleaseKey& key, const Poco::JSON::Object& object,
                                 const fundamentals::language::Language& language,
                                 const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause);

  const Optional<games_db_data::ReleaseId>& backendId() const { return backendId_; }
  const fundamentals::GameReleaseKey& gameReleaseKey() const { return gameReleaseKey_; }
  const ParentId& parentId() const { return parentId_; }
  const GamesDbGame& game() const { return game_; }
  // Set, possibly empty, exactly when the answer had the array.
  const Optional<std::vector<fundamentals::GameReleaseKey>>& dlcs() const { return dlcs_; }
  const Optional<std::set<client_base::SupportedOperatingSystem>>& supportedOperatingSystems() const {
    return supportedOperatingSystems_;
  }

  void setBackendId(const Optional<games_db_data::ReleaseId>& id) { backendId_ = id; }
  void setGameReleaseKey(const fundamentals::GameReleaseKey& key) { gameReleaseKey_ = key; }
  void setParentId(const ParentId& id) { parentId_ = id; }

  const Optional<float>& criticsScore() const override;
  const Optional<std::string>& title() const override;
  const Optional<TimePoint>& firstTimePublishedDate() const override;
  const Optional<std::string>& summary() const override;
  const std::vector<std::string>& genres() const override;
  const std::vector<std::string>& themes() const override;
  const std::vector<std::string>& publishers() const override;
  const std::vector<std::string>& developers() const override;
  const std::vector<client_base::ProductVideo>& videos() const override;
  const Optional<UserLibraryImage>& background() const override;
  const Optional<UserLibraryImage>& verticalCover() const override;
  const Optional<UserLibraryImage>& squareIcon() const override;
  const std::vector<UserLibraryImage>& screenshots() const override;
  const std::vector<UserLibraryImage>& artworks() const override;
  const Optional<bool>& isVisibleInLibrary() const override;
  const Optional<std::string>& sortingTitle() const override;

  friend bool operator==(const GamesDbRelease&, const GamesDbRelease&) = default;

private:
  GamesDbGame game_;
  Optional<games_db_data::ReleaseId> backendId_;
  fundamentals::GameReleaseKey gameReleaseKey_;
  ParentId parentId_;
  Optional<std::vector<fundamentals::GameReleaseKey>> dlcs_;
  Optional<std::set<client_base::SupportedOperatingSystem>> supportedOperatingSystems_;
};

// True for a DLC, false for a game or spam; from "parent_id" when the type is unknown (empty
// when that is absent too). Only the release's own values count, never its game's.
Optional<bool> isDlc(const GamesDbRelease& release);

using GamesDbReleasesProvider =
    backend_apis::SingleItemCachedItemsProvider<fundamentals::GameReleaseKey, GamesDbRelease>;

// The provider registered under "GamesDbReleases"; throws `std::out_of_range` when none is and
// `fundamentals::BadCast` when it has another type.
GamesDbReleasesProvider& gamesDbReleaseCachedItemProvider();

}  // namespace tavrel::games_db

namespace tavrel::games_db_data::internals {

// The report of a release entry on a platform the client cannot build a key for.
class UnknownPlatform : public problem_reports::ExternalIntegrationsFailedType {
public:
  UnknownPlatform(const fundamentals::SupportedPlatform& platform, std::string context);
};

}  // namespace tavrel::games_db_data::internals
