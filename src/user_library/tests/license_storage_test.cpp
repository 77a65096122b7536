#include "user_library/license_storage.h"

#include <gtest/gtest.h>

#include "fundamentals/user.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/library_release.h"
#include "sql_fundamentals/product_license.h"
#include "sql_fundamentals/product_purchase_date.h"
#include "sql_fundamentals/user_licenses.h"
#include "user_library/subscription_release.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::user_library::internals {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::LicenseStatus;
using sql_fundamentals::UserLicenses;
using LicenceKeys = std::vector<GameReleaseKey>;

constexpr std::uint64_t licenceUser = 7;

LibraryObject libraryEntry(const std::string& key, std::optional<bool> owned,
                           std::optional<std::set<external_platforms_fundamentals::SubscriptionName>> names = {}) {
  return LibraryObject{GameReleaseKey(key), owned, std::move(names),
                       std::chrono::sys_seconds(std::chrono::seconds(100)), std::nullopt};
}

class LicenseStorageTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  LicenseStorageTest() { UserLicenses::Instance().clear(); }
  ~LicenseStorageTest() override { UserLicenses::Instance().clear(); }
};

TEST_F(LicenseStorageTest, AWholeLibraryIsStoredWithLicencesSubscriptionsAndDates) {
  const auto licensed =
      storeLicensedLibrary(session(), licenceUser,
                           {libraryEntry("zarn_1", std::nullopt), libraryEntry("zarn_2", false, {{{"pass"}}}),
                            libraryEntry("zarn_3", true, {{{"pass"}}}), libraryEntry("zarn_4", false)});
  EXPECT_EQ(licensed.ownedKeys, (LicenceKeys{GameReleaseKey("zarn_1"), GameReleaseKey("zarn_3")}));
  EXPECT_EQ(licensed.subscriptionKeys, (LicenceKeys{GameReleaseKey("zarn_2"), GameReleaseKey("zarn_3")}));
  EXPECT_EQ(sql_fundamentals::allLibraryReleasesFor(session(), licenceUser).size(), 4u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LicensedReleases WHERE isOwned = 1;"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LicensedReleases WHERE isOwned = 0;"), 1);
  EXPECT_EQ(allSubscriptionReleasesFor(session(), licenceUser).size(), 2u);
  EXPECT_EQ(sql_fundamentals::allProductPurchaseDatesFor(session(), licenceUser).size(), 3u);
  auto& licences = UserLicenses::Instance();
  EXPECT_EQ(licences.status(licenceUser, GameReleaseKey("zarn_4")), LicenseStatus::Unchecked);
  EXPECT_EQ(licences.license(licenceUser, GameReleaseKey("zarn_3"))->isOwned(), true);
  EXPECT_EQ(licences.license(licenceUser, GameReleaseKey("zarn_2"))->isOwned(), false);
}

TEST_F(LicenseStorageTest, TheFirstFetchOfARunComparesWithTheStoredLicencesAndRemovedKeysLeave) {
  // Stored by an earlier run; the process-wide table starts empty.
  session() << sql_fundamentals::ProductLicense(fundamentals::User{licenceUser}, GameReleaseKey("zarn_1"),
                                                LicenseStatus::Owned, true);
  session() << sql_fundamentals::ProductLicense(fundamentals::User{licenceUser}, GameReleaseKey("zarn_9"),
                                                LicenseStatus::Owned, true);
  session() << sql_fundamentals::ProductPurchaseDate(GameReleaseKey("zarn_9"), licenceUser);
  UserLicenses::Instance().clear();

  const auto before = licensedBeforeFetch(session(), licenceUser);
  EXPECT_EQ(before, (LicenceKeys{GameReleaseKey("zarn_1"), GameReleaseKey("zarn_9")}));
  const auto fetched = storeLicensedLibrary(session(), licenceUser,
                                            {libraryEntry("zarn_1", true), libraryEntry("zarn_2", false, {{{"p"}}})});
  const auto changes = compareLicences(before, fetched);
  EXPECT_EQ(changes.newlyLicensed, (LicenceKeys{GameReleaseKey("zarn_2")}));
  EXPECT_EQ(changes.removed, (LicenceKeys{GameReleaseKey("zarn_9")}));

  processRemovedKeys(changes.removed, licenceUser, session());
  EXPECT_EQ(UserLicenses::Instance().status(licenceUser, GameReleaseKey("zarn_9")), LicenseStatus::NotOwned);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LibraryReleases WHERE releaseKey = 'zarn_9';"), 0);
  EXPECT_FALSE(sql_fundamentals::ProductPurchaseDate(GameReleaseKey("zarn_9"), licenceUser).exists(session()));
  EXPECT_EQ(licensedBeforeFetch(session(), licenceUser),
            (LicenceKeys{GameReleaseKey("zarn_1"), GameReleaseKey("zarn_2")}));
}

}  // namespace
}  // namespace tavrel::user_library::internals
