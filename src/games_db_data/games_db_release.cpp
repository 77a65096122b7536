#include "games_db_data/games_db_release.h"

#include <map>

#include <Poco/JSON/Array.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "json/json_utilities.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"
#include "service_library/logger.h"

namespace tavrel::games_db {

using error_handling::TracedError;
using fundamentals::GameReleaseKey;
using service_library::Logger;

namespace {

using Members = std::map<std::string, std::string>;

// Every member of the array's element as text; the library's errors for an element that is not
// an object.
Members membersOf(const Poco::JSON::Array& array, unsigned index, const std::string& context) {
  const auto element = array.get(index).extract<Poco::JSON::Object::Ptr>();
  if (!element) throw Poco::NullPointerException("The array element is not an object.");
  return json::extractJsonObjectAsMap<TracedError>(context, *element);
}

// Where a release entry of an answer is listed, for the warning and the problem reports.
struct EntryList {
  const char* warning;
  const char* context;
};

constexpr EntryList gameReleases{"DB game object for '{}' has a release of unknown platform '{}'.",
                                 "GamesDb response for GRK '{}': Game::releases"};
constexpr EntryList releaseDlcs{"GamesDb release object for '{}' has a dlc of unknown platform '{}'.",
                                "GamesDb response for GRK '{}': Release::dlcs"};

// The entry's key, or nothing (reported) when its platform or id cannot make one.
Optional<GameReleaseKey> entryKey(const GameReleaseKey& key, const std::string& platform, const std::string& id,
                                  const EntryList& list) {
  try {
    return GameReleaseKey(fundamentals::SupportedPlatform(platform), id);
  } catch (const TracedError&) {
    Logger::Warning(fmt::runtime(list.warning), key.str(), platform);
    const std::string context = fmt::format(fmt::runtime(list.context), key.str());
    problem_reporter::legacy::ProblemReporter::Instance().unknownPlatform(platform, context);
    problem_reports::ProblemReportSender::instance().send<games_db_data::internals::UnknownPlatform>(
        fundamentals::SupportedPlatform(platform), context);
    return fundamentals::nullopt;
  }
}

template <typename Id>
ParentIdOf<Id> parentIdOf(const Poco::JSON::Object& object) {
  auto [state, text] = GamesDbObject::extractRawParentId(object);
  if (!text) return {state, fundamentals::nullopt};
  return {state, Id(std::move(*text))};
}

template <typename Value>
const Value& ownOrGames(const Value& own, const Value& games) {
  if constexpr (requires { own.empty(); }) {
    return own.empty() ? games : own;
  } else {
    return own ? own : games;
  }
}

}  // namespace

GamesDbGame GamesDbGame::fromJson(const GameReleaseKey& key, const Poco::JSON::Object& object,
                                  const fundamentals::language::Language& language,
                                  const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause) {
  GamesDbGame game(GamesDbObject::fromJson(key, object, language, abort, pause));
  const auto aborted = [&] {
    Logger::Debug("Skipping extracting JSON games DB game '{}' due to system aborting.", key.str());
    return GamesDbGame();
  };
  if (abort) return aborted();
  try {
    if (auto id = extractRawBackendId(object)) game.backendId_ = games_db_data::GameId(std::move(*id));
    game.parentId_ = parentIdOf<games_db_data::GameId>(object);
    if (!object.isArray("releases")) return game;
    const auto releases = object.getArray("releases");
    const std::string context = "extracting releases from Games DB game for GRK: " + key.str();
    for (unsigned index = 0; index < releases->size(); ++index) {
      if (abort) return aborted();
      const auto members = membersOf(*releases, index, context);
      const auto platform = members.find("platform_id");
      const auto id = members.find("external_id");
      if (platform == members.end() || id == members.end()) {
        Logger::Warning("Games DB game object for '{}' has a release without '{}' key.", key.str(),
                        platform == members.end() ? "platform_id" : "external_id");
        continue;
      }
      if (auto releaseKey = entryKey(key, platform->second, id->second, gameReleases)) {
        game.releases_.push_back(std::move(*releaseKey));
      }
    }
  } catch (const TracedError& error) {
    throw TracedError("GamesDbGame reported problem while parsing json for game " + key.str(), error);
  }
  return game;
}

Optional<GameReleaseKey> GamesDbGame::genericGrk() const {
  if (!backendId_) return fundamentals::nullopt;
  return GameReleaseKey(fundamentals::known_platform::Generic, backendId_->str());
}

GamesDbRelease::GamesDbRelease(Optional<games_db_data::ReleaseId> backendId, GameReleaseKey key,
                               Optional<std::string> title, Optional<TimePoint> firstTimePublishedDate,
                               Optional<std::string> summary, std::vector<std::string> genres,
                               std::vector<std::string> themes, std::vector<std::string> publishers,
                               std::vector<std::string> developers, std::vector<client_base::ProductVideo> videos,
                               Optional<UserLibraryImage> background, Optional<UserLibraryImage> verticalCover,
                               Optional<UserLibraryImage> squareIcon, std::vector<UserLibraryImage> screenshots,
                               std::vector<UserLibraryImage> artworks, ParentId parentId,
                               Optional<bool> isVisibleInLibrary, Optional<float> criticsScore, Type type,
                               Optional<std::string> sortingTitle)
    : GamesDbObject(std::move(title), firstTimePublishedDate, std::move(summary), std::move(genres), std::move(themes),
                    std::move(publishers), std::move(developers), std::move(videos), std::move(background),
                    std::move(verticalCover), std::move(squareIcon), std::move(screenshots), std::move(artworks),
                    isVisibleInLibrary, criticsScore, type, std::move(sortingTitle)),
      backendId_(std::move(backendId)),
      gameReleaseKey_(std::move(key)),
      parentId_(std::move(parentId)) {}

GamesDbRelease GamesDbRelease::fromJson(const GameReleaseKey& key, const Poco::JSON::Object& object,
                                        const fundamentals::language::Language& language,
                                        const fundamentals::AbortSignal& abort,
                                        const fundamentals::PauseSignal& pause) {
  try {
    if (abort) {
      Logger::Debug("Skipping extracting game DB release from JSON due to system aborting.");
      return {};
    }
    GamesDbRelease release(GamesDbObject::fromJson(key, object, language, abort, pause));
    if (!object.isObject("game")) {
      throw TracedError("Error missing game object in release object for GRK: " + key.str() + " from GamesDb.");
    }
    release.game_ = GamesDbGame::fromJson(key, *object.getObject("game"), language, abort, pause);
    if (auto id = extractRawBackendId(object)) release.backendId_ = games_db_data::ReleaseId(std::move(*id));
    release.gameReleaseKey_ =
        GameReleaseKey(fundamentals::SupportedPlatform(
                           json::extractField<std::string, TracedError>("Games DB Release", object, "platform_id")),
                       json::extractField<std::string, TracedError>("Games DB Release", object, "external_id"));
    release.parentId_ = parentIdOf<games_db_data::ReleaseId>(object);

    if (object.isArray("dlcs")) {
      const auto dlcs = object.getArray("dlcs");
      const std::string context = "extracting DLC from GamesDb for GRK: " + key.str();
      std::vector<GameReleaseKey> keys;
      for (unsigned index = 0; index < dlcs->size(); ++index) {
        if (abort) {
          Logger::Debug("Skipping extracting DLCs due to system aborting.");
          return {};
        }
        const auto members = membersOf(*dlcs, index, context);
        if (auto dlc = entryKey(key, members.at("platform_id"), members.at("external_id"), releaseDlcs)) {
          keys.push_back(std::move(*dlc));
        }
      }
      release.dlcs_ = std::move(keys);
    }

    if (object.isArray("supported_operating_systems")) {
      const auto systems = object.getArray("supported_operating_systems");
      const std::string context = "extracting supported operating system from GamesDb for GRK: " + key.str();
      std::set<client_base::SupportedOperatingSystem> supported;
      for (unsigned index = 0; index < systems->size(); ++index) {
        if (abort) {
          Logger::Debug("Skipping extracting supported operating systems due to system aborting.");
          return {};
        }
        const auto members = membersOf(*systems, index, context);
        supported.emplace(members.at("slug"), members.at("name"));
      }
      release.supportedOperatingSystems_ = std::move(supported);
    }
    return release;
  } catch (const std::exception& error) {
    throw TracedError("GamesDbRelease reported problem while parsing JSON for release " + key.str(), error);
  }
}

const Optional<float>& GamesDbRelease::criticsScore() const {
  return ownOrGames(GamesDbObject::criticsScore(), game_.criticsScore());
}
const Optional<std::string>& GamesDbRelease::title() const { return ownOrGames(GamesDbObject::title(), game_.title()); }
const Optional<TimePoint>& GamesDbRelease::firstTimePublishedDate() const {
  return ownOrGames(GamesDbObject::firstTimePublishedDate(), game_.firstTimePublishedDate());
}
const Optional<std::string>& GamesDbRelease::summary() const {
  return ownOrGames(GamesDbObject::summary(), game_.summary());
}
const std::vector<std::string>& GamesDbRelease::genres() const {
  return ownOrGames(GamesDbObject::genres(), game_.genres());
}
const std::vector<std::string>& GamesDbRelease::themes() const {
  return ownOrGames(GamesDbObject::themes(), game_.themes());
}
const std::vector<std::string>& GamesDbRelease::publishers() const {
  return ownOrGames(GamesDbObject::publishers(), game_.publishers());
}
const std::vector<std::string>& GamesDbRelease::developers() const {
  return ownOrGames(GamesDbObject::developers(), game_.developers());
}
const std::vector<client_base::ProductVideo>& GamesDbRelease::videos() const {
  return ownOrGames(GamesDbObject::videos(), game_.videos());
}
const Optional<UserLibraryImage>& GamesDbRelease::background() const {
  return ownOrGames(GamesDbObject::background(), game_.background());
}
const Optional<UserLibraryImage>& GamesDbRelease::verticalCover() const {
  return ownOrGames(GamesDbObject::verticalCover(), game_.verticalCover());
}
const Optional<UserLibraryImage>& GamesDbRelease::squareIcon() const {
  return ownOrGames(GamesDbObject::squareIcon(), game_.squareIcon());
}
const std::vector<UserLibraryImage>& GamesDbRelease::screenshots() const {
  return ownOrGames(GamesDbObject::screenshots(), game_.screenshots());
}
const std::vector<UserLibraryImage>& GamesDbRelease::artworks() const {
  return ownOrGames(GamesDbObject::artworks(), game_.artworks());
}
const Optional<bool>& GamesDbRelease::isVisibleInLibrary() const {
  return ownOrGames(GamesDbObject::isVisibleInLibrary(), game_.isVisibleInLibrary());
}
const Optional<std::string>& GamesDbRelease::sortingTitle() const {
  return ownOrGames(GamesDbObject::sortingTitle(), game_.sortingTitle());
}

Optional<bool> isDlc(const GamesDbRelease& release) {
  switch (release.type()) {
    case GamesDbObject::Type::Dlc:
      return true;
    case GamesDbObject::Type::Game:
    case GamesDbObject::Type::Spam:
      return false;
    case GamesDbObject::Type::Unknown:
      break;
  }
  switch (release.parentId().state) {
    case GamesDbObject::FieldState::Present:
      return true;
    case GamesDbObject::FieldState::Null:
      return false;
    case GamesDbObject::FieldState::Absent:
      break;
  }
  return fundamentals::nullopt;
}

GamesDbReleasesProvider& gamesDbReleaseCachedItemProvider() {
  return backend_apis::CachedItemsProviders::instance().provider<GamesDbReleasesProvider>(
      backend_apis::RequestIdentifier::GamesDbReleases);
}

}  // namespace tavrel::games_db

namespace tavrel::games_db_data::internals {

UnknownPlatform::UnknownPlatform(const fundamentals::SupportedPlatform& platform, std::string context)
    : ExternalIntegrationsFailedType("unknown_platform", platform.str(), std::move(context)) {}

}  // namespace tavrel::games_db_data::internals
