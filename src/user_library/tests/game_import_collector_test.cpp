#include "user_library/game_import_collector.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundamentals/user.h"
#include "preferences/preferences.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/library_release.h"
#include "sql_fundamentals/product_license.h"
#include "user_library/subscription_release.h"

namespace tavrel::user_library::internals {
namespace {

using external_platforms_fundamentals::ImportedGame;
using external_platforms_fundamentals::SubscriptionGame;
using external_platforms_fundamentals::SubscriptionName;
using fundamentals::GameReleaseKey;
using fundamentals::SupportedPlatform;
using State = GameImportCollectorState;
using Transition = GameImportCollectorTransition;
using Keys = std::vector<std::string>;

constexpr std::uint64_t collectorUser = 7;

Keys sortedKeys(const std::vector<GameReleaseKey>& keys) {
  Keys texts;
  for (const auto& key : keys) texts.push_back(key.str());
  std::sort(texts.begin(), texts.end());
  return texts;
}

Keys sortedKeys(const std::vector<ImportedGame>& games) {
  Keys texts;
  for (const auto& game : games) texts.push_back(game.releaseKey.str());
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Subscription sets written "A+B" mapped to their sorted keys.
std::map<std::string, Keys> grouped(const GameImportCollector::GamesBySubscriptions& games) {
  std::map<std::string, Keys> result;
  for (const auto& [names, list] : games) {
    std::string label;
    for (const auto& name : names) label += (label.empty() ? "" : "+") + name.text;
    for (const auto& game : list) result[label].push_back(game.releaseKey.str());
    std::sort(result[label].begin(), result[label].end());
  }
  return result;
}

SubscriptionGame offered(const std::string& key, std::optional<std::string> title = std::nullopt) {
  return SubscriptionGame{GameReleaseKey(key), std::move(title), std::nullopt, std::nullopt};
}

class GameImportCollectorTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  // The licences the collector sees: every stored licence of the user, as the process-wide table
  // would list them.
  GameImportCollector collector(GameImportCollector::SubscriptionNames preserved = {}) {
    return GameImportCollector(
        SupportedPlatform("xboxone"), collectorUser, [this](std::uint64_t) { return licences; }, std::move(preserved));
  }

  void storeLicence(const std::string& key, bool trulyOwned) {
    session() << sql_fundamentals::ProductLicense(fundamentals::User{collectorUser}, GameReleaseKey(key),
                                                  fundamentals::LicenseStatus::Owned, trulyOwned);
    licences.emplace_back(GameReleaseKey(key), trulyOwned);
  }

  void storeSubscribed(const std::string& key, bool trulyOwned, std::set<SubscriptionName> names) {
    storeLicence(key, trulyOwned);
    session() << SubscriptionRelease(GameReleaseKey(key), collectorUser, std::move(names));
  }

  GameImportCollector::Licences licences;
};

TEST_F(GameImportCollectorTest, TransitionsFollowTheTableAndAnyOtherPairThrowsLeavingTheState) {
  struct Case {
    State from;
    Transition transition;
    std::optional<State> target;
  };
  const std::vector<Case> cases{
      {State::Start, Transition::ImportedOwnedReleases, State::PendingSubscriptionsImport},
      {State::Start, Transition::ImportingSubscriptionsStarted, State::ImportingSubscriptions},
      {State::Start, Transition::ImportingSubscriptionsNotSupported, std::nullopt},
      {State::Start, Transition::ImportedSubscriptionReleases, std::nullopt},
      {State::Start, Transition::ImportingSubscriptionReleasesFinished, std::nullopt},
      {State::PendingSubscriptionsImport, Transition::ImportedOwnedReleases, std::nullopt},
      {State::PendingSubscriptionsImport, Transition::ImportingSubscriptionsStarted, State::ImportingSubscriptions},
      {State::PendingSubscriptionsImport, Transition::ImportingSubscriptionsNotSupported, State::End},
      {State::PendingSubscriptionsImport, Transition::ImportedSubscriptionReleases, std::nullopt},
      {State::ImportingSubscriptions, Transition::ImportedSubscriptionReleases, State::ImportingSubscriptions},
      {State::ImportingSubscriptions, Transition::ImportingSubscriptionReleasesFinished, State::End},
      {State::ImportingSubscriptions, Transition::ImportedOwnedReleases, std::nullopt},
      {State::End, Transition::ImportedOwnedReleases, std::nullopt},
      {State::End, Transition::ImportingSubscriptionsStarted, std::nullopt},
  };
  // Reaches each state through allowed transitions only.
  const auto reach = [](GameImportCollector& subject, State state) {
    if (state == State::Start) return;
    if (state == State::PendingSubscriptionsImport || state == State::End) {
      subject.performTransition(Transition::ImportedOwnedReleases);
    }
    if (state == State::ImportingSubscriptions) subject.performTransition(Transition::ImportingSubscriptionsStarted);
    if (state == State::End) subject.performTransition(Transition::ImportingSubscriptionsNotSupported);
  };
  for (const auto& each : cases) {
    auto subject = collector();
    reach(subject, each.from);
    ASSERT_EQ(subject.state(), each.from);
    SCOPED_TRACE(fmt::format("{} from {}", fundamentals::enum_traits::formatName(each.transition),
                             fundamentals::enum_traits::formatName(each.from)));
    if (each.target) {
      subject.performTransition(each.transition);
      EXPECT_EQ(subject.state(), *each.target);
    } else {
      try {
        subject.performTransition(each.transition);
        ADD_FAILURE() << "no throw";
      } catch (const InvalidGameImportCollectorTransition& error) {
        EXPECT_EQ(error.message(), fmt::format("Invalid GameImportCollector transition '{}' from state '{}'",
                                               fundamentals::enum_traits::formatName(each.transition),
                                               fundamentals::enum_traits::formatName(each.from)));
      }
      EXPECT_EQ(subject.state(), each.from);
    }
  }
}

TEST_F(GameImportCollectorTest, OwnedImportSortsGamesAndRemembersTrulyOwnedOnesItDidNotReport) {
  storeLicence("xboxone_owned", true);
  storeLicence("xboxone_lent", false);
  storeLicence("xboxone_gone", true);
  storeLicence("xboxone_goneToo", true);
  storeLicence("steam_other", true);
  session() << sql_fundamentals::LibraryRelease(fundamentals::User{collectorUser}, GameReleaseKey("xboxone_manual"));

  auto subject = collector();
  const auto [newlyOwned, toMarkAsOwned] = subject.importedOwnedReleases({{GameReleaseKey("xboxone_new")},
                                                                          {GameReleaseKey("xboxone_owned")},
                                                                          {GameReleaseKey("xboxone_lent")},
                                                                          {GameReleaseKey("xboxone_manual")}},
                                                                         session());
  EXPECT_EQ(sortedKeys(newlyOwned), (Keys{"xboxone_new"}));
  EXPECT_EQ(sortedKeys(toMarkAsOwned), (Keys{"xboxone_lent", "xboxone_manual"}));

  // A second owned import without a subscription event changes nothing.
  EXPECT_THROW(subject.importedOwnedReleases({{GameReleaseKey("xboxone_gone")}}, session()),
               InvalidGameImportCollectorTransition);
  EXPECT_EQ(subject.state(), State::PendingSubscriptionsImport);

  auto copy = subject;
  EXPECT_EQ(sortedKeys(subject.importingSubscriptionsNotSupported()), (Keys{"xboxone_gone", "xboxone_goneToo"}));
  EXPECT_EQ(subject.state(), State::End);
  EXPECT_EQ(sortedKeys(copy.importingSubscriptionsStarted()), (Keys{"xboxone_gone", "xboxone_goneToo"}));

  EXPECT_THROW(collector().importingSubscriptionsNotSupported(), InvalidGameImportCollectorTransition);
}

TEST_F(GameImportCollectorTest, FinishingComparesTheReportedSubscriptionsWithTheStoredLibrary) {
  const SubscriptionName a{"A"};
  const SubscriptionName b{"B"};
  const SubscriptionName kept{"K"};
  storeLicence("xboxone_owned", true);                    // reported by A: marked {A}
  storeSubscribed("xboxone_same", false, {a});            // reported by A again: nothing
  storeSubscribed("xboxone_moved", false, {b});           // now in A only: marked {A}
  storeSubscribed("xboxone_plusKept", false, {b, kept});  // now in A: marked {A, K}
  storeSubscribed("xboxone_onlyKept", false, {kept});     // not reported: stays
  storeSubscribed("xboxone_partKept", false, {b, kept});  // not reported: marked {K}, key only
  storeSubscribed("xboxone_ownedToo", true, {b});         // not reported, truly owned: unmarked
  storeSubscribed("xboxone_lost", false, {b});            // not reported: removed
  storeSubscribed("xboxone_ownedGone", true, {b});        // owned before, not imported now: removed
  storeLicence("xboxone_lentOnly", false);                // neither owned nor subscribed: removed
  storeLicence("xboxone_trulyOwned", true);               // imported as owned: nothing
  storeSubscribed("steam_elsewhere", false, {b});         // another platform: untouched

  auto subject = collector({kept});
  subject.importedOwnedReleases(
      {{GameReleaseKey("xboxone_trulyOwned")}, {GameReleaseKey("xboxone_owned")}, {GameReleaseKey("xboxone_ownedToo")}},
      session());
  EXPECT_EQ(sortedKeys(subject.importingSubscriptionsStarted()), (Keys{"xboxone_ownedGone"}));
  EXPECT_THROW(subject.importedOwnedReleases({}, session()), InvalidGameImportCollectorTransition);
  subject.importedSubscriptionReleases(
      a, {offered("xboxone_new"), offered("xboxone_owned"), offered("xboxone_same"), offered("xboxone_moved"),
          offered("xboxone_plusKept"), offered("xboxone_both", "First")});
  subject.importedSubscriptionReleases(b, {offered("xboxone_both", "Second")});
  const auto changes = subject.importingSubscriptionReleasesFinished(session());
  EXPECT_EQ(subject.state(), State::End);

  EXPECT_EQ(grouped(changes.newlySubscribed),
            (std::map<std::string, Keys>{{"A", {"xboxone_new"}}, {"A+B", {"xboxone_both"}}}));
  // The record reported first is kept for a game of two subscriptions.
  EXPECT_EQ(changes.newlySubscribed.at({a, b}).front().title, "First");
  EXPECT_EQ(grouped(changes.toMarkAsSubscribed), (std::map<std::string, Keys>{{"A", {"xboxone_moved", "xboxone_owned"}},
                                                                              {"A+K", {"xboxone_plusKept"}},
                                                                              {"K", {"xboxone_partKept"}}}));
  EXPECT_FALSE(changes.toMarkAsSubscribed.at({kept}).front().title.has_value());
  EXPECT_EQ(sortedKeys(changes.toMarkAsNotSubscribed), (Keys{"xboxone_ownedToo"}));
  EXPECT_EQ(sortedKeys(changes.toRemove), (Keys{"xboxone_lentOnly", "xboxone_lost", "xboxone_ownedGone"}));
}

TEST_F(GameImportCollectorTest, AFailedSubscriptionKeepsItsReleasesAndAPassWithoutOwnedGamesRemovesNoOwnedOne) {
  storeSubscribed("xboxone_failed", false, {{"F"}});
  storeSubscribed("xboxone_owned", true, {{"B"}});

  auto subject = collector();
  EXPECT_THROW(subject.importedSubscriptionReleases({"F"}, {}), InvalidGameImportCollectorTransition);
  EXPECT_TRUE(subject.importingSubscriptionsStarted().empty());
  subject.importingSubscriptionReleasesFailed({"F"});
  const auto changes = subject.importingSubscriptionReleasesFinished(session());
  EXPECT_TRUE(changes.newlySubscribed.empty());
  EXPECT_TRUE(changes.toMarkAsSubscribed.empty());
  EXPECT_EQ(sortedKeys(changes.toMarkAsNotSubscribed), (Keys{"xboxone_owned"}));
  EXPECT_TRUE(changes.toRemove.empty());
}

TEST_F(GameImportCollectorTest, SubscriptionReleasesAreStoredReplacedAndRemovedPerLicence) {
  storeSubscribed("xboxone_1", false, {{"A"}, {"B"}});
  storeSubscribed("steam_2", false, {{"B"}});
  session() << SubscriptionRelease(GameReleaseKey("xboxone_1"), collectorUser, {{"B"}, {"C"}});
  EXPECT_EQ(allSubscriptionReleasesFor(session(), collectorUser),
            (std::vector<SubscriptionRelease>{{GameReleaseKey("steam_2"), collectorUser, {{"B"}}},
                                              {GameReleaseKey("xboxone_1"), collectorUser, {{"B"}, {"C"}}}}));
  sql_fundamentals::deleteEntry(session(), SubscriptionRelease(GameReleaseKey("xboxone_1"), collectorUser));
  EXPECT_EQ(allSubscriptionReleasesFor(session(), collectorUser).size(), 1u);
  EXPECT_TRUE(allSubscriptionReleasesFor(session(), collectorUser + 1).empty());
  EXPECT_THROW(session() << SubscriptionRelease(GameReleaseKey("xboxone_none"), collectorUser, {{"A"}}),
               error_handling::TracedError);
}

TEST_F(GameImportCollectorTest, NewCollectorsPreserveTheSubscriptionsSetNotToSynchronise) {
  auto& settings = fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance();
  settings.setSubscriptionVisibility(
      collectorUser, R"({"xboxone": {"kept": "dontSync", "shown": "forceEnable", "auto": "automatic"}})");
  storeSubscribed("xboxone_1", false, {{"kept"}});
  storeSubscribed("xboxone_2", false, {{"shown"}});
  auto subject = newCollector(SupportedPlatform("xboxone"), collectorUser);
  EXPECT_EQ(subject.state(), State::Start);
  subject.importingSubscriptionsStarted();
  const auto changes = subject.importingSubscriptionReleasesFinished(session());
  EXPECT_EQ(sortedKeys(changes.toRemove), (Keys{"xboxone_2"}));
}

}  // namespace
}  // namespace tavrel::user_library::internals
