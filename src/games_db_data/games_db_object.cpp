#include "games_db_data/games_db_object.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "json/json_utilities.h"
#include "service_library/logger.h"

namespace tavrel::games_db {

using error_handling::TracedError;
using service_library::Logger;

namespace {

constexpr const char* objectContext = "Games DB object";
constexpr const char* objectFieldContext = "Games DB Object";
constexpr const char* imageContext = "extracting single image in GamesDbObjectBase";

std::string jsonText(const Poco::JSON::Object& object) {
  std::ostringstream text;
  object.stringify(text);
  return text.str();
}

Optional<std::string> optionalText(std::string_view context, const Poco::JSON::Object& object,
                                   const std::string& name) {
  return json::extractOptionalField<std::string, TracedError>(context, object, name);
}

std::string requiredText(std::string_view context, const Poco::JSON::Object& object, const std::string& name) {
  return json::extractField<std::string, TracedError>(context, object, name);
}

// The element as an object; the library's own error for an element of another JSON kind.
Poco::JSON::Object::Ptr elementObject(const Poco::JSON::Array& array, unsigned index) {
  return array.get(index).extract<Poco::JSON::Object::Ptr>();
}

Poco::JSON::Array::Ptr arrayMember(const Poco::JSON::Object& object, const std::string& name) {
  return object.isArray(name) ? object.getArray(name) : Poco::JSON::Array::Ptr();
}

// The readers of the members every games-database object has, for one asked language.
class GamesDbObjectBaseJsonParser {
public:
  explicit GamesDbObjectBaseJsonParser(const fundamentals::language::Language& language) : language_(language) {}

  // The text of the asked language, else the default "*" text; nothing unless the member is an
  // object.
  Optional<std::string> extractTranslatedString(const Poco::JSON::Object& object, const std::string& name,
                                                std::string_view context) const {
    if (!object.isObject(name)) return fundamentals::nullopt;
    const auto translations = object.getObject(name);
    if (auto text = optionalText(context, *translations, language_.code())) return text;
    return requiredText(context, *translations, "*");
  }

  std::vector<std::string> extractTranslatedNames(const Poco::JSON::Object& object, const std::string& name) const {
    return extractNames(object, name, [&](const Poco::JSON::Object& item) {
      auto text = extractTranslatedString(item, "name", name);
      if (!text) {
        throw TracedError(fmt::format("Failed to extract translated name from an item in '{}' array. Item: {}", name,
                                      jsonText(item)));
      }
      return *text;
    });
  }

  std::vector<std::string> extractPlainNames(const Poco::JSON::Object& object, const std::string& name) const {
    return extractNames(object, name, [&](const Poco::JSON::Object& item) { return requiredText(name, item, "name"); });
  }

  Optional<UserLibraryImage> extractImage(const Poco::JSON::Object& object, const std::string& name) const {
    if (object.isNull(name)) return fundamentals::nullopt;
    const auto image = object.getObject(name);
    if (!image) throw Poco::NullPointerException("The member '" + name + "' is not an object.");
    return extractImageInternal(*image, name);
  }

  std::vector<UserLibraryImage> extractImages(const Poco::JSON::Object& object, const std::string& name) const {
    std::vector<UserLibraryImage> images;
    const auto array = arrayMember(object, name);
    if (!array) return images;
    for (unsigned index = 0; index < array->size(); ++index) {
      if (const auto item = elementObject(*array, index)) images.push_back(extractImageInternal(*item, name));
    }
    return images;
  }

  std::vector<client_base::ProductVideo> extractVideos(const Poco::JSON::Object& object) const {
    std::vector<client_base::ProductVideo> videos;
    const auto array = arrayMember(object, "videos");
    if (!array) return videos;
    for (unsigned index = 0; index < array->size(); ++index) {
      const auto item = elementObject(*array, index);
      if (!item) continue;
      videos.push_back({requiredText("parsing gamesdb object video provider", *item, "provider"),
                        requiredText("parsing gamesdb object video video_id", *item, "video_id"),
                        optionalText("parsing gamesdb object video thumbnail_id", *item, "thumbnail_id"),
                        optionalText("parsing gamesdb object video name", *item, "name")});
    }
    return videos;
  }

private:
  template <typename ReadName>
  std::vector<std::string> extractNames(const Poco::JSON::Object& object, const std::string& name,
                                        const ReadName& readName) const {
    std::vector<std::string> names;
    if (object.isNull(name)) return names;
    const auto array = arrayMember(object, name);
    if (!array) throw TracedError("JSON does not contain '" + name + "' array.");
    for (unsigned index = 0; index < array->size(); ++index) {
      const auto item = elementObject(*array, index);
      if (!item) throw TracedError(fmt::format("Item in array '{}' is not an object.", name));
      names.push_back(readName(*item));
    }
    return names;
  }

  static UserLibraryImage extractImageInternal(const Poco::JSON::Object& image, const std::string& type) {
    return UserLibraryImage(requiredText(imageContext, image, "url_format"), type);
  }

  const fundamentals::language::Language& language_;
};

GamesDbObject::Type typeFromText(const Optional<std::string>& text) {
  if (!text) return GamesDbObject::Type::Unknown;
  if (*text == "game") return GamesDbObject::Type::Game;
  if (*text == "dlc") return GamesDbObject::Type::Dlc;
  if (*text == "spam") return GamesDbObject::Type::Spam;
  Logger::Warning("Unrecognized Games DB object type: '{}'.", *text);
  return GamesDbObject::Type::Unknown;
}

Optional<TimePoint> releaseDate(const Poco::JSON::Object& object) {
  const auto text = optionalText("extracting release date in gamesdb object", object, "first_release_date");
  if (!text) return fundamentals::nullopt;
  const auto micros = fundamentals::chrono_algorithms::parseIso8601(*text).time_since_epoch().count();
  return TimePoint(std::chrono::seconds(micros / 1000000));
}

GamesDbObject parseCommonMembers(const Poco::JSON::Object& object, const fundamentals::language::Language& language) {
  const GamesDbObjectBaseJsonParser parser(language);
  GamesDbObject parsed;
  parsed.setTitle(parser.extractTranslatedString(object, "title", objectContext));
  parsed.setFirstTimePublishedDate(releaseDate(object));
  parsed.setSummary(parser.extractTranslatedString(object, "summary", objectContext));
  parsed.setGenres(parser.extractTranslatedNames(object, "genres"));
  parsed.setThemes(parser.extractTranslatedNames(object, "themes"));
  parsed.setDevelopers(parser.extractPlainNames(object, "developers"));
  parsed.setPublishers(parser.extractPlainNames(object, "publishers"));
  parsed.setVideos(parser.extractVideos(object));
  parsed.setBackground(parser.extractImage(object, gamesDbBackground));
  parsed.setVerticalCover(parser.extractImage(object, gamesDbVerticalCover));
  parsed.setSquareIcon(parser.extractImage(object, gamesDbSquareIcon));
  parsed.setScreenshots(parser.extractImages(object, "screenshots"));
  parsed.setArtworks(parser.extractImages(object, "artworks"));
  parsed.setIsVisibleInLibrary(
      json::extractOptionalField<bool, TracedError>(objectFieldContext, object, "visible_in_library"));
  parsed.setCriticsScore(
      json::extractOptionalField<float, TracedError>(objectFieldContext, object, "aggregated_rating"));
  parsed.setType(typeFromText(optionalText(objectFieldContext, object, "type")));
  parsed.setSortingTitle(parser.extractTranslatedString(object, "sorting_title", objectContext));
  return parsed;
}

}  // namespace

GamesDbObject::GamesDbObject(Optional<std::string> title, Optional<TimePoint> firstTimePublishedDate,
                             Optional<std::string> summary, std::vector<std::string> genres,
                             std::vector<std::string> themes, std::vector<std::string> publishers,
                             std::vector<std::string> developers, std::vector<client_base::ProductVideo> videos,
                             Optional<UserLibraryImage> background, Optional<UserLibraryImage> verticalCover,
                             Optional<UserLibraryImage> squareIcon, std::vector<UserLibraryImage> screenshots,
                             std::vector<UserLibraryImage> artworks, Optional<bool> isVisibleInLibrary,
                             Optional<float> criticsScore, Type type, Optional<std::string> sortingTitle)
    : criticsScore_(criticsScore),
      title_(std::move(title)),
      firstTimePublishedDate_(firstTimePublishedDate),
      summary_(std::move(summary)),
      isVisibleInLibrary_(isVisibleInLibrary),
      genres_(std::move(genres)),
      themes_(std::move(themes)),
      publishers_(std::move(publishers)),
      developers_(std::move(developers)),
      videos_(std::move(videos)),
      background_(std::move(background)),
      verticalCover_(std::move(verticalCover)),
      squareIcon_(std::move(squareIcon)),
      screenshots_(std::move(screenshots)),
      artworks_(std::move(artworks)),
      type_(type),
      sortingTitle_(std::move(sortingTitle)) {}

GamesDbObject GamesDbObject::fromJson(const fundamentals::GameReleaseKey& key, const Poco::JSON::Object& object,
                                      const fundamentals::language::Language& language,
                                      const fundamentals::AbortSignal&, const fundamentals::PauseSignal&) {
  try {
    return parseCommonMembers(object, language);
  } catch (const TracedError& error) {
    throw TracedError("GamesDbObjectBaseJsonParser reported problem while parsing json for game " + key.str(), error);
  }
}

Optional<std::string> GamesDbObject::extractRawBackendId(const Poco::JSON::Object& object) {
  return optionalText(objectFieldContext, object, "id");
}

std::pair<GamesDbObject::FieldState, Optional<std::string>> GamesDbObject::extractRawParentId(
    const Poco::JSON::Object& object) {
  static const std::string parentId = "parent_id";
  if (!object.has(parentId)) return {FieldState::Absent, fundamentals::nullopt};
  auto text = optionalText(objectFieldContext, object, parentId);
  if (!text) return {FieldState::Null, fundamentals::nullopt};
  return {FieldState::Present, std::move(text)};
}

std::map<std::string, std::string> frontendImagesOf(const Optional<UserLibraryImage>& image) {
  if (!image) return {};
  return image->frontendImages();
}

std::map<std::string, std::string> frontendImagesOfGamesDbObject(const GamesDbObject& object) {
  std::map<std::string, std::string> images;
  for (const auto* image : {&object.background(), &object.verticalCover(), &object.squareIcon()}) {
    const auto found = frontendImagesOf(*image);
    images.insert(found.begin(), found.end());
  }
  return images;
}

}  // namespace tavrel::games_db
