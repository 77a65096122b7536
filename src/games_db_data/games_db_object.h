#pragma once
// `GamesDbObject`: what every answer of the store's games database says about a game or a
// release: texts in the asked language, dates, genres and themes, people, images, videos,
// library visibility, critics score and type. Games and releases (games_db_release.h) build on
// it; a release answers each of these from its game when it has no value of its own.
//
//   auto object = GamesDbObject::fromJson(key, *json, Language("de-DE"), abort, pause);
//   object.title();                                 // the "de-DE" text, else the "*" text
//   frontendImagesOfGamesDbObject(object);          // {"background": url, "squareIcon": url, ...}
//
// A translated text is an object keyed by language code with a default member "*". Parse
// failures are `TracedError`s naming the release key; errors of the JSON library itself (a
// member of the wrong JSON kind where an object is needed) pass unchanged.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <Poco/JSON/Object.h>

#include "client_base/product_video.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/pause_signal.h"
#include "games_db_data/user_library_image.h"

namespace tavrel::games_db {

using fundamentals::Optional;
using TimePoint = fundamentals::chrono_algorithms::EpochTimePoint;

class GamesDbObject {
public:
  enum class FieldState : std::uint8_t { Absent = 0, Null = 1, Present = 2 };
  enum class Type : std::uint8_t { Unknown = 0, Game = 1, Dlc = 2, Spam = 3 };

  GamesDbObject() = default;
  GamesDbObject(Optional<std::string> title, Optional<TimePoint> firstTimePublishedDate, Optional<std::string> summary,
                std::vector<std::string> genres, std::vector<std::string> themes, std::vector<std::string> publishers,
                std::vector<std::string> developers, std::vector<client_base::ProductVideo> videos,
                Optional<UserLibraryImage> background, Optional<UserLibraryImage> verticalCover,
                Optional<UserLibraryImage> squareIcon, std::vector<UserLibraryImage> screenshots,
                std::vector<UserLibraryImage> artworks, Optional<bool> isVisibleInLibrary, Optional<float> criticsScore,
                Type type, Optional<std::string> sortingTitle);
  virtual ~GamesDbObject() = default;
  GamesDbObject(const GamesDbObject&) = default;
  GamesDbObject(GamesDbObject&&) = default;
  GamesDbObject& operator=(const GamesDbObject&) = default;
  GamesDbObject& operator=(GamesDbObject&&) = default;

  // The common members of `object`; the key only names the answer in errors.
  static GamesDbObject fromJson(const fundamentals::GameReleaseKey& key, const Poco::JSON::Object& object,
                                const fundamentals::language::Language& language,
                                const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause);
  // "id" as text, when present.
  static Optional<std::string> extractRawBackendId(const Poco::JSON::Object& object);
  // "parent_id": absent, null, or present with its text.
  static std::pair<FieldState, Optional<std::string>> extractRawParentId(const Poco::JSON::Object& object);

  virtual const Optional<float>& criticsScore() const { return criticsScore_; }
  virtual const Optional<std::string>& title() const { return title_; }
  virtual const Optional<TimePoint>& firstTimePublishedDate() const { return firstTimePublishedDate_; }
  virtual const Optional<std::string>& summary() const { return summary_; }
  virtual const std::vector<std::string>& genres() const { return genres_; }
  virtual const std::vector<std::string>& themes() const { return themes_; }
  virtual const std::vector<std::string>& publishers() const { return publishers_; }
  virtual const std::vector<std::string>& developers() const { return developers_; }
  virtual const std::vector<client_base::ProductVideo>& videos() const { return videos_; }
  virtual const Optional<UserLibraryImage>& background() const { return background_; }
  virtual const Optional<UserLibraryImage>& verticalCover() const { return verticalCover_; }
  virtual const Optional<UserLibraryImage>& squareIcon() const { return squareIcon_; }
  virtual const std::vector<UserLibraryImage>& screenshots() const { return screenshots_; }
  virtual const std::vector<UserLibraryImage>& artworks() const { return artworks_; }
  virtual const Optional<bool>& isVisibleInLibrary() const { return isVisibleInLibrary_; }
  virtual const Type& type() const { return type_; }
  virtual const Optional<std::string>& sortingTitle() const { return sortingTitle_; }

  void setCriticsScore(const Optional<float>& value) { criticsScore_ = value; }
  void setTitle(const Optional<std::string>& value) { title_ = value; }
  void setFirstTimePublishedDate(const Optional<TimePoint>& value) { firstTimePublishedDate_ = value; }
  void setSummary(const Optional<std::string>& value) { summary_ = value; }
  void setGenres(const std::vector<std::string>& value) { genres_ = value; }
  void setThemes(const std::vector<std::string>& value) { themes_ = value; }
  void setPublishers(const std::vector<std::string>& value) { publishers_ = value; }
  void setDevelopers(const std::vector<std::string>& value) { developers_ = value; }
  void setVideos(const std::vector<client_base::ProductVideo>& value) { videos_ = value; }
  void setBackground(const Optional<UserLibraryImage>& value) { background_ = value; }
  void setVerticalCover(const Optional<UserLibraryImage>& value) { verticalCover_ = value; }
  void setSquareIcon(const Optional<UserLibraryImage>& value) { squareIcon_ = value; }
  void setScreenshots(const std::vector<UserLibraryImage>& value) { screenshots_ = value; }
  void setArtworks(const std::vector<UserLibraryImage>& value) { artworks_ = value; }
  void setIsVisibleInLibrary(const Optional<bool>& value) { isVisibleInLibrary_ = value; }
  void setType(Type value) { type_ = value; }
  void setSortingTitle(const Optional<std::string>& value) { sortingTitle_ = value; }

  // Every field; a critics score of NaN equals nothing.
  friend bool operator==(const GamesDbObject&, const GamesDbObject&) = default;

private:
  Optional<float> criticsScore_;
  Optional<std::string> title_;
  Optional<TimePoint> firstTimePublishedDate_;
  Optional<std::string> summary_;
  Optional<bool> isVisibleInLibrary_;
  std::vector<std::string> genres_;
  std::vector<std::string> themes_;
  std::vector<std::string> publishers_;
  std::vector<std::string> developers_;
  std::vector<client_base::ProductVideo> videos_;
  Optional<UserLibraryImage> background_;
  Optional<UserLibraryImage> verticalCover_;
  Optional<UserLibraryImage> squareIcon_;
  std::vector<UserLibraryImage> screenshots_;
  std::vector<UserLibraryImage> artworks_;
  Type type_ = Type::Unknown;
  Optional<std::string> sortingTitle_;
};

// Front-end image type -> URL of one image; empty without an image.
std::map<std::string, std::string> frontendImagesOf(const Optional<UserLibraryImage>& image);
// The front-end images of the object's background, vertical cover and square icon (the first
// of equal types wins).
std::map<std::string, std::string> frontendImagesOfGamesDbObject(const GamesDbObject& object);

}  // namespace tavrel::games_db
