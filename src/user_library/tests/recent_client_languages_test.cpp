#include "user_library/recent_client_languages.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "authentication/authenticator.h"
#include "authentication/online_state_monitor.h"
#include "authentication/sign_in_result.h"
#include "backend_apis/tests/backend_api_test_support.h"
#include "communication/account_actions.h"
#include "communication/client_actions.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"
#include "user_library/game_piece_storage.h"
#include "website_data/user_data_monitor.h"

namespace tavrel::user_library {
namespace {

using namespace std::chrono_literals;
using backend_apis::testing_support::thrownMessage;
using fundamentals::language::Language;
using sql_fundamentals::DatabaseOperationResult;
using ::testing::HasSubstr;
using Uses = std::map<std::string, std::vector<std::uint64_t>>;

constexpr std::uint64_t speaker = 77;
constexpr auto day = std::chrono::days(1);
const RecentLanguageTimePoint now{1'700'000'000s};

class RecentClientLanguagesTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  ~RecentClientLanguagesTest() override {
    authentication::OnlineStateMonitor::instance().handleAuthLost();
    website_data::UserDataMonitor::Instance().resetState();
  }

  void use(const std::string& code, std::uint64_t user, RecentLanguageTimePoint when) {
    session() << UserRecentClientLanguage(Language(code), user, when);
  }

  // Language code -> users with a row, from the table.
  Uses uses() {
    Uses found;
    for (const auto& row : sql_fundamentals::allEntries<UserRecentClientLanguage>(session())) {
      found[row.language().code()].push_back(row.userId());
    }
    return found;
  }

  int languageRows() { return count("SELECT COUNT(*) FROM RecentClientLanguages;"); }

  static void signIn(std::uint64_t userId) {
    authentication::SignInResult result;
    result.status = authentication::SignInResult::signedIn;
    result.userId = userId;
    result.userName = "speaker";
    website_data::UserDataMonitor::Instance().handleSignIn(result);
    authentication::OnlineStateMonitor::instance().handleSignInSuccess();
  }
};

TEST_F(RecentClientLanguagesTest, PruningKeepsRecentLanguagesUpToTheirOwnCutOffs) {
  EXPECT_EQ(pruneRecentClientLanguagesLastUsedBefore(session(), now - 7 * day, now - 28 * day), 0u);

  use("en-US", 1, now - 10 * day);  // user 1's latest, older than 7 days: removed
  use("de-DE", 1, now - 20 * day);  // not the latest of anyone, younger than 28 days: kept
  use("fr-FR", 2, now - 7 * day);   // latest, exactly on the cut-off: kept
  use("it-IT", 3, now - 29 * day);  // older than 28 days: removed
  use("es-ES", 3, now - 28 * day);  // exactly on the other cut-off: kept
  use("ja-JP", 3, now - 8 * day);   // user 3's latest, tied with ko-KR: both removed
  use("ko-KR", 3, now - 8 * day);
  use("pl-PL", 4, now - 30 * day);  // user 4's latest but user 5 used it yesterday: kept
  use("pl-PL", 5, now - 1 * day);
  session() << RecentClientLanguage(Language("pt-BR"));  // no user row: never judged
  session() << internals::GamePieceStringSerialisation(fundamentals::GameReleaseKey("zarn_1"), "title", R"("Titel")",
                                                       fundamentals::nullopt, Language("ja-JP"));

  EXPECT_EQ(pruneRecentClientLanguagesLastUsedBefore(session(), now - 7 * day, now - 28 * day), 4u);
  EXPECT_EQ(uses(), (Uses{{"de-DE", {1}}, {"es-ES", {3}}, {"fr-FR", {2}}, {"pl-PL", {4, 5}}}));
  EXPECT_EQ(languageRows(), 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM GamePieces WHERE languageId IS NOT NULL;"), 0);
}

TEST_F(RecentClientLanguagesTest, UserRowsAreStoredOnceReadBackAndTakeTheirLanguageAlongWhenTheLastGoes) {
  const UserRecentClientLanguage first(Language("de-DE"), speaker, now);
  EXPECT_EQ(first.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(first.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(UserRecentClientLanguage(Language("de-DE"), speaker, now + 5s).store(session()).first,
            DatabaseOperationResult::Updated);
  session() << UserRecentClientLanguage(Language("de-DE"), speaker + 1, now);

  UserRecentClientLanguage read(Language("de-DE"), speaker, now);
  session() >> read;
  EXPECT_EQ(read.lastUsed(), now + 5s);
  EXPECT_EQ(fmt::format("{}", fmt::streamed(read)),
            fmt::format("language={}, user ID=77, last used=(2023-11-14 22:13:25)", Language("de-DE")));
  UserRecentClientLanguage missing(Language("fr-FR"), speaker, now);
  EXPECT_EQ(missing.retrieve(session()).second,
            fmt::format("Failed to retrieve user recent client language for language '{}' and user '77'.",
                        Language("fr-FR")));

  sql_fundamentals::deleteEntry(session(), read);
  EXPECT_EQ(languageRows(), 1);
  sql_fundamentals::deleteEntry(session(), UserRecentClientLanguage(Language("de-DE"), speaker + 1, now));
  EXPECT_EQ(languageRows(), 0);

  session() << RecentClientLanguage(Language("de-DE"));
  session() << "INSERT INTO UserRecentClientLanguages(languageId, userId, lastUsed) VALUES((SELECT languageId FROM "
               "RecentClientLanguages), 77, 'soon');",
      Poco::Data::Keywords::now;
  EXPECT_EQ(thrownMessage([&] { sql_fundamentals::allEntries<UserRecentClientLanguage>(session()); }),
            "Reading time-point from column 'lastUsed' failed.");
}

TEST_F(RecentClientLanguagesTest, RecordsRefuseLanguagesOutsideTheClientAndTheEmptyUser) {
  EXPECT_EQ(thrownMessage([] { RecentClientLanguage(Language("en-GB")); }),
            fmt::format("Cannot construct a RecentClientLanguage from an unsupported Client language ({})",
                        Language("en-GB")));
  EXPECT_EQ(thrownMessage([] { UserRecentClientLanguage(Language::NeutralLanguage, speaker); }),
            fmt::format("Cannot construct a UserRecentClientLanguage from an unsupported Client language ({})",
                        Language::NeutralLanguage));
  EXPECT_EQ(thrownMessage([] { UserRecentClientLanguage(Language("en-US"), 0); }),
            "Cannot construct a UserRecentClientLanguage with an empty user ID");
}

TEST_F(RecentClientLanguagesTest, TheTrackerRecordsTheSignedInUsersLanguageAndOnlyWarnsAboutWhatItCannotStore) {
  UserClientLanguageTracker tracker(Language("en-US"));
  test_support::LogCapture signedOut;
  tracker.handleAction(communication::ZarnLogoutUserAction());
  EXPECT_THAT(signedOut.lines(), HasSubstr("Not storing user recent Client language"));

  signIn(speaker);
  const auto before = fundamentals::chrono_algorithms::epochNow();
  tracker.handleAction(authentication::ClientAuthenticatedAction(authentication::AuthenticationMethod{}));
  tracker.handleAction(communication::LanguageCodeChangedAction("de-DE"));
  commit();
  EXPECT_EQ(uses(), (Uses{{"de-DE", {speaker}}, {"en-US", {speaker}}}));
  UserRecentClientLanguage german(Language("de-DE"), speaker, now);
  session() >> german;
  EXPECT_GE(german.lastUsed(), before);

  // Nothing that a visit or the shutdown meets is thrown at the bus.
  struct Refusal {
    std::string name;
    std::function<void()> visit;
    std::string warning;
  };
  const std::vector<Refusal> refusals{
      {"user 0",
       [&] {
         website_data::UserDataMonitor::Instance().resetState();
         tracker.shutdown();
         signIn(speaker);
       },
       "Cannot construct a UserRecentClientLanguage with an empty user ID"},
      {"neutral language", [&] { tracker.handleAction(communication::LanguageCodeChangedAction("en-ZZ")); },
       ": unsuitable language."},
      {"unsupported language", [&] { tracker.handleAction(communication::LanguageCodeChangedAction("en-GB")); },
       "from an unsupported Client language"},
  };
  for (const auto& refusal : refusals) {
    test_support::LogCapture log;
    EXPECT_NO_THROW(refusal.visit()) << refusal.name;
    EXPECT_THAT(log.lines(), HasSubstr(refusal.warning)) << refusal.name;
  }
  commit();
  EXPECT_EQ(uses(), (Uses{{"de-DE", {speaker}}, {"en-US", {speaker}}}));
}

TEST_F(RecentClientLanguagesTest, ThePruningTaskUsesTheConfiguredAgesFromNow) {
  const auto today = fundamentals::chrono_algorithms::epochNow();
  use("en-US", speaker, today - 10 * day);
  use("de-DE", speaker, today - 20 * day);
  use("fr-FR", speaker + 1, today - 6 * day);
  commit();
  PruneObsoleteRecentClientLanguagesTask task;
  EXPECT_EQ(task.idString(), "PruneObsoleteRecentClientLanguagesTask");
  EXPECT_EQ(task.subSystemId(), scheduling::SubSystemId::shortTasks);
  task.doWorkImpl();
  commit();
  EXPECT_EQ(uses(), (Uses{{"de-DE", {speaker}}, {"fr-FR", {speaker + 1}}}));
}

}  // namespace
}  // namespace tavrel::user_library
