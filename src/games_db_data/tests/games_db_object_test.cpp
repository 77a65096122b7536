#include <string>

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "games_db_data/games_db_object.h"

namespace tavrel::games_db {
namespace {

using namespace fundamentals::literals;
using fundamentals::language::Language;
using ::testing::HasSubstr;

Poco::JSON::Object::Ptr parseJson(const std::string& text) {
  return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

GamesDbObject parse(const std::string& text, const Language& language = Language("en-US")) {
  const fundamentals::AbortSignal abort;
  const fundamentals::PauseSignal pause;
  return GamesDbObject::fromJson("zarn_1"_grk, *parseJson(text), language, abort, pause);
}

// The message of the error that parsing `text` ends with, with its cause's message.
std::string failureOf(const std::string& text) {
  try {
    parse(text);
  } catch (const error_handling::TracedError& error) {
    return error.what();
  }
  return "no failure";
}

TEST(GamesDbObjectTest, TranslatedTextsPreferTheAskedLanguageOverTheDefault) {
  const std::string title = R"({"title": {"*": "Witcher", "de-DE": "Hexer"}})";
  EXPECT_EQ(parse(title, Language("de-DE")).title(), "Hexer");
  EXPECT_EQ(parse(title, Language("en-US")).title(), "Witcher");
  EXPECT_EQ(parse(title, Language::NeutralLanguage).title(), "Witcher");
  EXPECT_FALSE(parse(R"({"title": "Witcher"})").title());
  EXPECT_FALSE(parse(R"({"title": null})").title());

  const std::string failure = failureOf(R"({"title": {"en-GB": "Witcher"}})");
  EXPECT_THAT(failure, HasSubstr("GamesDbObjectBaseJsonParser reported problem while parsing json for game zarn_1"));
  EXPECT_THAT(failure, HasSubstr("Failed to locate JSON field '*'."));
}

TEST(GamesDbObjectTest, ReleaseDatesAreWholeSecondsTowardTheEpoch) {
  EXPECT_EQ(parse(R"({"first_release_date": "2020-12-10T00:00:00Z"})").firstTimePublishedDate()->time_since_epoch(),
            std::chrono::seconds(1607558400));
  EXPECT_EQ(parse(R"({"first_release_date": "1969-12-31T23:59:59.500Z"})").firstTimePublishedDate()->time_since_epoch(),
            std::chrono::seconds(0));
  EXPECT_FALSE(parse(R"({"first_release_date": null})").firstTimePublishedDate());
  EXPECT_THAT(failureOf(R"({"first_release_date": ""})"), HasSubstr("Failed to parse ISO 8601 date"));
}

TEST(GamesDbObjectTest, NameListsAreReadFromTheirObjects) {
  const auto object = parse(R"({"genres": [{"name": {"*": "RPG"}}], "themes": [],
                                "developers": [{"name": "CD"}], "publishers": [{"name": 7}]})");
  EXPECT_EQ(object.genres(), std::vector<std::string>{"RPG"});
  EXPECT_TRUE(object.themes().empty());
  EXPECT_EQ(object.developers(), std::vector<std::string>{"CD"});
  EXPECT_EQ(object.publishers(), std::vector<std::string>{"7"});

  EXPECT_THAT(failureOf(R"({"genres": {"name": {"*": "RPG"}}})"), HasSubstr("JSON does not contain 'genres' array."));
  EXPECT_THAT(failureOf(R"({"genres": [{"name": null}]})"),
              HasSubstr("Failed to extract translated name from an item in 'genres' array. Item: {\"name\":null}"));
}

TEST(GamesDbObjectTest, ImagesAndVideosAreReadWhereTheyHaveTheirForm) {
  const auto object = parse(R"({
    "background": {"url_format": "b/{formatter}.{ext}"}, "vertical_cover": {"url_format": "v/{formatter}.{ext}"},
    "square_icon": {"url_format": "s/{formatter}.{ext}"}, "screenshots": [{"url_format": "x"}], "artworks": {},
    "videos": [{"provider": "youtube", "video_id": "abc"}]})");
  EXPECT_EQ(object.screenshots(), std::vector<UserLibraryImage>{UserLibraryImage("x", "screenshots")});
  EXPECT_TRUE(object.artworks().empty());
  const client_base::ProductVideo video{"youtube", "abc", fundamentals::nullopt, fundamentals::nullopt};
  EXPECT_EQ(object.videos(), std::vector<client_base::ProductVideo>{video});
  EXPECT_EQ(frontendImagesOfGamesDbObject(object),
            (std::map<std::string, std::string>{{"background", "b/_tvr_bg_top_padding_7.webp"},
                                                {"squareIcon", "s/_tvr_square_icon_v2.webp"},
                                                {"verticalCover", "v/_tvr_vertical_cover.webp"}}));
  EXPECT_TRUE(frontendImagesOfGamesDbObject(parse(R"({"screenshots": [{"url_format": "x"}]})")).empty());

  EXPECT_THROW(parse(R"({"background": "b.png"})"), Poco::Exception);
  EXPECT_THAT(failureOf(R"({"videos": [{"provider": "youtube"}]})"), HasSubstr("'video_id'"));
}

TEST(GamesDbObjectTest, TypeVisibilityAndScoreAreReadAsTheirKinds) {
  const auto object = parse(R"({"type": "dlc", "visible_in_library": true, "aggregated_rating": 87.5})");
  EXPECT_EQ(object.type(), GamesDbObject::Type::Dlc);
  EXPECT_EQ(object.isVisibleInLibrary(), true);
  EXPECT_EQ(object.criticsScore(), 87.5f);
  EXPECT_EQ(parse(R"({"type": "DLC"})").type(), GamesDbObject::Type::Unknown);
  EXPECT_EQ(parse(R"({})").type(), GamesDbObject::Type::Unknown);
  EXPECT_THAT(failureOf(R"({"aggregated_rating": "good"})"), HasSubstr("aggregated_rating"));
}

TEST(GamesDbObjectTest, RawIdsTellAbsentNullAndPresentApart) {
  EXPECT_EQ(GamesDbObject::extractRawBackendId(*parseJson(R"({"id": 51})")), "51");
  EXPECT_EQ(GamesDbObject::extractRawParentId(*parseJson(R"({})")).first, GamesDbObject::FieldState::Absent);
  EXPECT_EQ(GamesDbObject::extractRawParentId(*parseJson(R"({"parent_id": null})")).first,
            GamesDbObject::FieldState::Null);
  const auto present = GamesDbObject::extractRawParentId(*parseJson(R"({"parent_id": "7"})"));
  EXPECT_EQ(present.first, GamesDbObject::FieldState::Present);
  EXPECT_EQ(present.second, "7");
}

}  // namespace
}  // namespace tavrel::games_db
