#include "sql_fundamentals/product_license.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "communication/message_queues.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/library_release.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "sql_fundamentals/user_licenses.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::sql_fundamentals {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::LicenseStatus;
using fundamentals::User;
using namespace Poco::Data::Keywords;

const GameReleaseKey licensedGame("zarn_1");

class ProductLicenseTest : public test_fixtures::ProductTablesTest {
protected:
  ~ProductLicenseTest() override { licences.clear(); }

  std::vector<std::pair<std::string, bool>> storedLicences() {
    std::vector<std::pair<std::string, bool>> stored;
    for (const auto& licence : allEntries<ProductLicense>(session)) {
      EXPECT_EQ(licence.status(), LicenseStatus::Owned);
      stored.emplace_back(licence.key().str(), licence.isOwned());
    }
    std::sort(stored.begin(), stored.end());
    return stored;
  }
  UserLicenses& licences = UserLicenses::Instance();
};

TEST_F(ProductLicenseTest, TextForm) {
  EXPECT_EQ(fmt::format("{}", ProductLicense(User{7}, licensedGame, LicenseStatus::Owned, true)),
            "(User: '7', GRK: 'zarn_1', license status: Owned, is owned: true)");
}

TEST_F(ProductLicenseTest, OnlyOwnedLicencesOfAUserForAValidKeyAreStored) {
  const std::vector<std::pair<ProductLicense, std::string>> cases{
      {ProductLicense(User{}, licensedGame, LicenseStatus::Owned, false),
       "The user identifier of the owner cannot be empty, (User: '0', GRK: 'zarn_1', license status: Owned, is "
       "owned: false)."},
      {ProductLicense(User{7}, GameReleaseKey(), LicenseStatus::Owned, false),
       "The GRK must be valid, (User: '7', GRK: 'unknown_', license status: Owned, is owned: false)."},
      {ProductLicense(User{7}, licensedGame, LicenseStatus::NotOwned, false),
       "The license status must be owned, (User: '7', GRK: 'zarn_1', license status: NotOwned, is owned: false)."},
  };
  for (const auto& [licence, message] : cases) {
    EXPECT_EQ(licence.store(session), std::make_pair(DatabaseOperationResult::InvalidData, message));
  }
  EXPECT_TRUE(storedLicences().empty());
  EXPECT_FALSE(UserSerialization(7).exists(session));
}

TEST_F(ProductLicenseTest, ANewLicenceBringsItsLibraryReleaseAndIsFoundByIdOrByOwnerAndKey) {
  const ProductLicense licence(User{7}, licensedGame, LicenseStatus::Owned, false);
  EXPECT_EQ(licence.store(session).first, DatabaseOperationResult::Inserted);
  LibraryRelease release(User{7}, licensedGame);
  session >> release;
  EXPECT_EQ(licence.id(), release.id());

  ProductLicense byId(licence.id());
  session >> byId;
  EXPECT_EQ(byId, licence);

  ProductLicense byOwner(User{7}, licensedGame);
  session >> byOwner;
  EXPECT_EQ(byOwner.status(), LicenseStatus::Owned);
  EXPECT_EQ(byOwner.id(), licence.id());

  EXPECT_EQ(licence.store(session).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(ProductLicense(User{7}, licensedGame, LicenseStatus::Owned, true).store(session).first,
            DatabaseOperationResult::Updated);
  EXPECT_EQ(storedLicences(), (std::vector<std::pair<std::string, bool>>{{"zarn_1", true}}));
}

TEST_F(ProductLicenseTest, MissingLicencesAndRemoval) {
  ProductLicense missing(User{7}, licensedGame);
  EXPECT_EQ(missing.retrieve(session),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Failed to retrieve ownership status of 'zarn_1' for '7'.")));
  ProductLicense missingId(5);
  EXPECT_EQ(missingId.retrieve(session).second, "Failed to retrieve ownership status of ID 5.");

  try {
    missing.remove(session);
    FAIL();
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(),
              "Failed to delete owned game status, (User: '7', GRK: 'zarn_1', license status: Unchecked, is owned: "
              "false).");
  }

  session << ProductLicense(User{7}, licensedGame, LicenseStatus::Owned, false);
  deleteEntry(session, ProductLicense(User{7}, licensedGame));
  EXPECT_TRUE(storedLicences().empty());
  EXPECT_TRUE(LibraryRelease(User{7}, licensedGame).exists(session));
}

TEST_F(ProductLicenseTest, StoredLicencesAnnounceAnOwnershipChange) {
  using communication::MessageQueueId;
  auto& registry = communication::MessageQueuesRegistry::Instance();
  auto queue = registry.registerQueue<communication::GameDataChangedEvent>(MessageQueueId::GameDataChanged);
  session << ProductLicense(User{7}, licensedGame, LicenseStatus::Owned, false);
  session << ProductLicense(User{7}, licensedGame, LicenseStatus::Owned, false);  // already up to date
  registry.unregisterQueue(MessageQueueId::GameDataChanged);

  const auto event = queue->tryPop();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->keys, std::set{licensedGame});
  EXPECT_EQ(event->reasons, std::set{client_base::GameDataChangedReason::OwnershipChanged});
  EXPECT_FALSE(queue->tryPop());
}

TEST_F(ProductLicenseTest, StoringManyLicencesInsertsNewOnesAndUpdatesTheFlagOfExistingOnes) {
  storeLicensedReleases(session, 7, {}, true);
  session << ProductLicense(User{7}, licensedGame, LicenseStatus::Owned, false);
  storeLicensedReleases(session, 7, {licensedGame, GameReleaseKey("steam_it's"), GameReleaseKey("epic_2")}, true);
  EXPECT_EQ(storedLicences(),
            (std::vector<std::pair<std::string, bool>>{{"epic_2", true}, {"steam_it's", true}, {"zarn_1", true}}));
  storeLicensedReleases(session, 8, {licensedGame}, false);
  EXPECT_EQ(storedLicences().size(), 4u);
  EXPECT_EQ(allLibraryReleasesFor(session, 7).size(), 3u);
}

TEST_F(ProductLicenseTest, TheTableAnswersWithoutTheDatabase) {
  EXPECT_EQ(licences.status(7, licensedGame), LicenseStatus::Unchecked);
  EXPECT_FALSE(licences.hasOwnerships(7));

  licences.add(7, licensedGame, LicenseStatus::NotOwned, false);
  EXPECT_EQ(licences.status(7, licensedGame), LicenseStatus::NotOwned);
  ASSERT_TRUE(licences.license(7, licensedGame));
  EXPECT_EQ(licences.license(7, licensedGame)->status(), LicenseStatus::NotOwned);
  EXPECT_TRUE(licences.licensesOfUser(7).empty());
  EXPECT_TRUE(licences.hasOwnerships(7));

  const GameReleaseKey a("steam_a"), b("steam_b"), c("steam_c");
  licences.add(8, {a, b}, LicenseStatus::Owned, false);
  licences.add(8, c, LicenseStatus::Owned, true);
  auto owned = licences.licensesOfUser(8);
  std::sort(owned.begin(), owned.end());
  EXPECT_EQ(owned, (UserLicenses::Keys{a, b, c}));
  auto ownership = licences.licensesAndOwnershipOfUser(8);
  EXPECT_EQ(std::count(ownership.begin(), ownership.end(), std::make_pair(c, true)), 1);
  EXPECT_EQ(licences.trulyOwnedByUser(8), std::unordered_set<GameReleaseKey>{c});

  licences.add(9, licensedGame, LicenseStatus::Unknown, false);
  EXPECT_FALSE(licences.license(9, licensedGame));
  EXPECT_EQ(licences.status(9, licensedGame), LicenseStatus::Unknown);

  EXPECT_TRUE(licences.remove(7, licensedGame));
  EXPECT_FALSE(licences.remove(7, licensedGame));
  EXPECT_TRUE(licences.hasOwnerships(7));
  licences.clear();
  EXPECT_FALSE(licences.hasOwnerships(7));
}

TEST_F(ProductLicenseTest, WritersKeepTheTableAndTheDatabaseInStep) {
  licences.add(ProductLicense(User{7}, licensedGame, LicenseStatus::Owned, true), session);
  licences.add(7, {GameReleaseKey("steam_2")}, LicenseStatus::Owned, false, session);
  licences.add(7, {GameReleaseKey("steam_3")}, LicenseStatus::NotOwned, false, session);
  EXPECT_EQ(storedLicences(), (std::vector<std::pair<std::string, bool>>{{"steam_2", false}, {"zarn_1", true}}));

  EXPECT_THROW(licences.add(ProductLicense(User{}, licensedGame, LicenseStatus::Owned, true), session),
               GeneralDatabaseError);
  EXPECT_EQ(licences.status(0, licensedGame), LicenseStatus::Unchecked);

  licences.clear();
  licences.initialize(session);
  EXPECT_EQ(licences.status(7, licensedGame), LicenseStatus::Owned);
  EXPECT_EQ(licences.trulyOwnedByUser(7), std::unordered_set<GameReleaseKey>{licensedGame});
  EXPECT_EQ(licences.status(7, GameReleaseKey("steam_3")), LicenseStatus::Unchecked);

  EXPECT_TRUE(licences.remove(ProductLicense(User{7}, licensedGame), session));
  EXPECT_EQ(storedLicences(), (std::vector<std::pair<std::string, bool>>{{"steam_2", false}}));
  EXPECT_FALSE(licences.remove(ProductLicense(User{7}, licensedGame), session));
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
