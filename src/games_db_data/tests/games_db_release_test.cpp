#include <memory>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "games_db_data/games_db_release.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"

namespace tavrel::games_db {
namespace {

using namespace fundamentals::literals;
using fundamentals::GameReleaseKey;
using fundamentals::language::Language;
using ::testing::HasSubstr;

Poco::JSON::Object::Ptr releaseJson(const std::string& text) {
  return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

GamesDbRelease parseRelease(const std::string& text, const fundamentals::AbortSignal& abort = {}) {
  const fundamentals::PauseSignal pause;
  return GamesDbRelease::fromJson("steam_730"_grk, *releaseJson(text), Language::NeutralLanguage, abort, pause);
}

// A release of steam_730 whose own members are `members` (a JSON text of members, possibly
// empty) and whose game has `gameMembers`.
std::string release(const std::string& members, const std::string& gameMembers = "") {
  return R"({"platform_id": "steam", "external_id": "730", "game": {)" + gameMembers + "}" +
         (members.empty() ? "" : ", " + members) + "}";
}

class RecordingLegacyTransport : public problem_reporter::legacy::LegacyReportTransport {
public:
  void post(const problem_reporter::legacy::LegacyReport& report) override { reports.push_back(report.message); }
  std::vector<std::string> reports;
};

class RecordingTransport : public problem_reports::ReportTransport {
public:
  void post(const problem_reports::ReportId& id, const Poco::JSON::Object& body,
            const problem_reports::ReportHeaders&) override {
    std::ostringstream text;
    body.getObject("data")->stringify(text);
    reports.push_back(id.type + "/" + id.subtype + " " + text.str());
  }
  std::vector<std::string> reports;
};

class GamesDbReleaseTest : public ::testing::Test {
protected:
  GamesDbReleaseTest() {
    legacyReporter().setMinimumInterval(std::chrono::seconds(0));
    problem_reports::ProblemReportSender::instance().setMinimumInterval(std::chrono::seconds(0));
    previousLegacy_ = legacyReporter().setTransport(legacy_);
    previous_ = problem_reports::ProblemReportSender::instance().setTransport(typed_);
  }
  ~GamesDbReleaseTest() override {
    legacyReporter().setTransport(previousLegacy_);
    problem_reports::ProblemReportSender::instance().setTransport(previous_);
  }
  static problem_reporter::legacy::ProblemReporter& legacyReporter() {
    return problem_reporter::legacy::ProblemReporter::Instance();
  }

  std::shared_ptr<RecordingLegacyTransport> legacy_ = std::make_shared<RecordingLegacyTransport>();
  std::shared_ptr<RecordingTransport> typed_ = std::make_shared<RecordingTransport>();
  std::shared_ptr<problem_reporter::legacy::LegacyReportTransport> previousLegacy_;
  std::shared_ptr<problem_reports::ReportTransport> previous_;
};

TEST_F(GamesDbReleaseTest, ReleaseAnswersFromItsGameWhereItHasNoValueButKeepsItsType) {
  const auto parsed = parseRelease(release(R"("genres": [], "type": "game", "id": "r1", "dlcs": [])",
                                           R"("title": {"*": "Witcher"}, "genres": [{"name": {"*": "RPG"}}],
                                              "type": "dlc", "id": "g1")"));
  EXPECT_EQ(parsed.title(), "Witcher");
  EXPECT_EQ(parsed.genres(), std::vector<std::string>{"RPG"});
  EXPECT_EQ(parsed.type(), GamesDbObject::Type::Game);
  EXPECT_EQ(parsed.gameReleaseKey(), "steam_730"_grk);
  EXPECT_EQ(parsed.backendId(), games_db_data::ReleaseId("r1"));
  EXPECT_EQ(parsed.game().genericGrk(), "generic_g1"_grk);
  EXPECT_EQ(parsed.dlcs(), std::vector<GameReleaseKey>{});
  EXPECT_FALSE(parseRelease(release("")).dlcs());
  EXPECT_FALSE(parseRelease(release("")).game().genericGrk());
}

TEST_F(GamesDbReleaseTest, DlcFlagComesFromTheTypeElseFromTheParent) {
  const std::pair<std::string, fundamentals::Optional<bool>> cases[] = {
      {R"("type": "dlc", "parent_id": null)", true},
      {R"("type": "spam", "parent_id": "1")", false},
      {R"("type": "game")", false},
      {R"("parent_id": "1")", true},
      {R"("parent_id": null)", false},
      {"", fundamentals::nullopt},
  };
  for (const auto& [members, expected] : cases) {
    EXPECT_EQ(isDlc(parseRelease(release(members, R"("type": "dlc", "parent_id": "9")"))), expected) << members;
  }
}

TEST_F(GamesDbReleaseTest, OneOperatingSystemOfEachKindIsKept) {
  const auto parsed = parseRelease(release(R"("supported_operating_systems": [
      {"slug": "windows", "name": "Windows"}, {"slug": "osx", "name": "macOS"},
      {"slug": "amiga", "name": "Amiga"}, {"slug": "beos", "name": "BeOS"}])"));
  ASSERT_TRUE(parsed.supportedOperatingSystems());
  std::vector<std::string> slugs;
  for (const auto& system : *parsed.supportedOperatingSystems()) slugs.push_back(system.slug());
  EXPECT_EQ(slugs, (std::vector<std::string>{"amiga", "windows", "osx"}));
}

TEST_F(GamesDbReleaseTest, ReleaseEntriesThatMakeNoKeyAreSkippedAndReported) {
  const auto game = GamesDbGame::fromJson(
      "zarn_1"_grk,
      *releaseJson(R"({"releases": [{"platform_id": "steam"}, {"platform_id": "steam", "external_id": "  "},
                                  {"platform_id": "epic", "external_id": "e1"}]})"),
      Language::NeutralLanguage, {}, {});
  EXPECT_EQ(game.releases(), std::vector<GameReleaseKey>{"epic_e1"_grk});
  ASSERT_EQ(legacy_->reports.size(), 1u);
  EXPECT_THAT(legacy_->reports[0], HasSubstr(R"("context":"GamesDb response for GRK 'zarn_1': Game::releases")"));
  ASSERT_EQ(typed_->reports.size(), 1u);
  EXPECT_THAT(typed_->reports[0], HasSubstr("external_integrations_failed/unknown_platform"));
  EXPECT_THAT(typed_->reports[0], HasSubstr(R"("platform":"steam")"));

  // The same entry without an id fails a release's DLC list; an empty platform ends a game's parse.
  EXPECT_THROW(parseRelease(release(R"("dlcs": [{"platform_id": "steam"}])")), error_handling::TracedError);
  try {
    GamesDbGame::fromJson("zarn_1"_grk, *releaseJson(R"({"releases": [{"platform_id": "", "external_id": "1"}]})"),
                          Language::NeutralLanguage, {}, {});
    FAIL() << "parsed";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "GamesDbGame reported problem while parsing json for game zarn_1");
  }
  EXPECT_EQ(legacy_->reports.size(), 2u);
}

TEST_F(GamesDbReleaseTest, MissingGameFailsAndAnAbortGivesAnEmptyRelease) {
  try {
    parseRelease(R"({"platform_id": "steam", "external_id": "730"})");
    FAIL() << "parsed";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "GamesDbRelease reported problem while parsing JSON for release steam_730");
    EXPECT_THAT(error.what(),
                HasSubstr("Error missing game object in release object for GRK: steam_730 from GamesDb."));
  }
  fundamentals::AbortSignal abort;
  abort.signal(fundamentals::AbortReason::ClientShutdown);
  EXPECT_EQ(parseRelease(release(R"("title": {"*": "x"})"), abort), GamesDbRelease());
}

TEST_F(GamesDbReleaseTest, CachedReleasesComeFromTheRegisteredProvider) {
  auto& registry = backend_apis::CachedItemsProviders::instance();
  EXPECT_THROW(gamesDbReleaseCachedItemProvider(), std::out_of_range);
  registry.initialize(backend_apis::RequestIdentifier::GamesDbReleases,
                      std::make_unique<GamesDbReleasesProvider>("GamesDbReleases"));
  gamesDbReleaseCachedItemProvider().cacheItem("steam_730"_grk, parseRelease(release("")));
  EXPECT_EQ(gamesDbReleaseCachedItemProvider().item("steam_730"_grk)->gameReleaseKey(), "steam_730"_grk);
  registry.removeAll();
}

}  // namespace
}  // namespace tavrel::games_db
