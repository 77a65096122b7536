#include "user_library/game_release_information.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "json/object.h"

namespace tavrel::user_library::internals {
namespace {

using backend_apis::testing_support::thrownMessage;
using fundamentals::GameReleaseKey;
using Action = GameReleaseInformation::Action;

struct GoldenBody {
  std::string name;
  std::function<void(GameReleaseInformation&)> fill;
  GameInformationSource source;
  std::string json;
};

TEST(ReleaseInformationBodyTest, EachRecordYieldsItsGoldenObject) {
  const std::vector<GoldenBody> cases{
      {"fresh record", [](auto&) {}, GameInformationSource::Imported, "{}"},
      {"unset title and tags",
       [](auto& record) {
         record.title.set("dropped");
         record.title.unset();
         record.tags.unset();
       },
       GameInformationSource::Manual, R"({"tags":null,"title":null})"},
      {"imported title", [](auto& record) { record.title.set("Quake"); }, GameInformationSource::Imported,
       R"({"title":{"source":"imported","value":"Quake"}})"},
      {"manual title", [](auto& record) { record.title.set("Quake"); }, GameInformationSource::Manual,
       R"({"title":{"source":"manual","value":"Quake"}})"},
      {"empty tag list, empty tag sets", [](auto& record) { record.tags.set({}); }, GameInformationSource::Manual,
       R"({"tags":[]})"},
      {"zero rating, not hidden",
       [](auto& record) {
         record.rating.set(0);
         record.hidden.set(false);
       },
       GameInformationSource::Manual, R"({"hidden":false,"my_rating":0})"},
      {"highest rating", [](auto& record) { record.rating.set(255); }, GameInformationSource::Manual,
       R"({"my_rating":255})"},
      {"two developers in list order",
       [](auto& record) {
         record.developers.set({"Zeta", "Alpha"});
       },
       GameInformationSource::Imported,
       R"({"developers":{"source":"imported","value":[{"name":"Zeta"},{"name":"Alpha"}]}})"},
      {"epoch release date", [](auto& record) { record.releaseDate.set(std::chrono::sys_seconds{}); },
       GameInformationSource::Manual,
       R"({"release_dates":{"source":"manual","value":[{"date":"1970-01-01T00:00:00Z"}]}})"},
      {"tag sets in ascending order",
       [](auto& record) {
         record.newTags = {"b", "a", "c"};
         record.deletedTags = {"z"};
       },
       GameInformationSource::Manual,
       R"({"deleted_tags":[{"name":"z"}],"new_tags":[{"name":"a"},{"name":"b"},{"name":"c"}]})"},
      {"plain fields carry no source",
       [](auto& record) {
         record.sortingTitle.set("quake 1");
         record.owned.set(true);
         record.subscriptions.set({{"pass"}, {"ultimate"}});
         record.hidden.set(true);
       },
       GameInformationSource::Imported,
       R"({"hidden":true,"my_sorting_title":"quake 1","owned":true,)"
       R"("subscriptions":[{"name":"pass"},{"name":"ultimate"}]})"},
      {"every sourced field",
       [](auto& record) {
         record.summary.set("Fast");
         record.publishers.set({"P"});
         record.genres.set({"Shooter"});
         record.themes.set({"Horror"});
         record.comment.set("classic");
       },
       GameInformationSource::Manual,
       R"({"comment":{"source":"manual","value":"classic"},)"
       R"("genres":{"source":"manual","value":[{"name":"Shooter"}]},)"
       R"("publishers":{"source":"manual","value":[{"name":"P"}]},)"
       R"("summary":{"source":"manual","value":"Fast"},"themes":{"source":"manual","value":[{"name":"Horror"}]}})"},
      // A source outside the enumeration only matters to sourced fields.
      {"bad source, no sourced field", [](auto& record) { record.owned.set(false); }, GameInformationSource{9},
       R"({"owned":false})"},
  };
  for (const auto& golden : cases) {
    GameReleaseInformation record(GameReleaseKey("steam_7"));
    golden.fill(record);
    EXPECT_EQ(createAddOwnedGameReleaseBody(record, golden.source).stringify(), golden.json) << golden.name;
  }
}

TEST(ReleaseInformationBodyTest, TheFirstBrokenFieldInWritingOrderFailsTheWholeBody) {
  struct Broken {
    std::function<void(GameReleaseInformation&)> fill;
    GameInformationSource source;
    std::string message;
  };
  const std::vector<Broken> cases{
      {[](auto& record) {
         record.title.set("fine");
         record.comment.action = Action::Set;
         record.summary.action = Action::Set;
       },
       GameInformationSource::Manual, "Trying to set field 'summary' but the value to set is empty!"},
      {[](auto& record) {
         record.owned.action = Action::Set;
         record.themes.action = Action{3};
       },
       GameInformationSource::Manual, "Unrecognized GameReleaseInformation::Action value: 3"},
      {[](auto& record) { record.title.set("Quake"); }, GameInformationSource{9},
       "Unrecognised conversion of the strong enumeration type GameInformationSource(9) to its weak type "
       "mapping."},
  };
  for (const auto& broken : cases) {
    GameReleaseInformation record(GameReleaseKey("steam_7"));
    broken.fill(record);
    EXPECT_EQ(thrownMessage([&] { createAddOwnedGameReleaseBody(record, broken.source); }), broken.message);
  }
}

}  // namespace
}  // namespace tavrel::user_library::internals
