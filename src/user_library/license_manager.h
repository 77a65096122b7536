#pragma once
// `LicenseManager` keeps the signed-in user's entitlements to store releases: it reads them from
// the library service, stores them in the product database, keeps the process-wide licence
// table in step and announces the releases that became licensed. Short-lived: one per operation
// or call, used on the thread that built it.
//
//   LicenseManager manager(sender, abortSignal);
//   QObject::connect(&manager, &LicenseManager::newlyOwnedReleases, installDlcs);
//   const auto licensed = manager.fetchAndStoreLicenses(db.session(), userId);   // empty: aborted,
//                                                                                 // offline or signed out
//   if (manager.retrieveLicense(key, OnlyUseCache::Yes) == LicenseStatus::Owned) ...

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include <QObject>

#include "fundamentals/game_release_key.h"
#include "fundamentals/license_status.h"
#include "fundamentals/product_id.h"
#include "fundamentals/supported_platform.h"
#include "http/response_fetcher.h"
#include "user_library/license_storage.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::user_library {

using internals::LicensedGameReleaseKeys;

struct LicenseInformation {
  // `Owned` or `NotOwned`.
  fundamentals::LicenseStatus status = fundamentals::LicenseStatus::NotOwned;
  bool isOwned = false;
  bool isInSubscriptions = false;

  friend bool operator==(const LicenseInformation&, const LicenseInformation&) = default;
};

// Yes: answer from the licence table and never ask the service.
enum class OnlyUseCache : bool { No = false, Yes = true };

class LicenseManager : public QObject, public http::ResponseFetcher {
  Q_OBJECT

public:
  LicenseManager(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal);

  // The whole library, compared with what the user held before: emits `newlyOwnedReleases`
  // (also with no key) and drops the releases that left the library.
  std::optional<LicensedGameReleaseKeys> fetchAndStoreLicenses(sql_fundamentals::DatabaseSession& session,
                                                               std::uint64_t userId);
  // The fetch-and-store step alone, for the sender's user.
  std::optional<LicensedGameReleaseKeys> fetchAndStoreLicensedGrks(sql_fundamentals::DatabaseSession& session);

  // One release, asked of the service; the licence table only.
  fundamentals::LicenseStatus fetchAndStoreLicense(const fundamentals::GameReleaseKey& key);
  // One release, asked of the service; the table and, for a licensed release, the database.
  LicenseInformation fetchAndStoreLicense(sql_fundamentals::DatabaseSession& session,
                                          const fundamentals::GameReleaseKey& key);
  // A release held as not owned is asked of the service again unless `onlyUseCache`.
  fundamentals::LicenseStatus retrieveLicense(const fundamentals::GameReleaseKey& key, OnlyUseCache onlyUseCache);

  // Only the instant-licence products of the deployment are accepted; an owned one sends nothing.
  void requestInstantLicenseOwnership(const fundamentals::ProductId& productId);

  // Sends the releases to the library service; the licence table then asks again on next use.
  void add(sql_fundamentals::DatabaseSession& session, const fundamentals::SupportedPlatform& platform,
           std::span<const internals::GameReleaseInformation> informations);
  void add(sql_fundamentals::DatabaseSession& session, const fundamentals::SupportedPlatform& platform,
           const internals::GameReleaseInformation& information);

  // Deletes the releases at the library service, then their library rows, licence entries and
  // purchase dates. The form without a held lock takes the library write lock for the call.
  void remove(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key);
  void remove(sql_fundamentals::DatabaseSession& session, const std::vector<fundamentals::GameReleaseKey>& keys);
  void remove(sql_fundamentals::DatabaseSession& session, const std::vector<fundamentals::GameReleaseKey>& keys,
              const internals::TavrelLibraryWriteLock& held);

signals:
  void newlyOwnedReleases(std::vector<fundamentals::GameReleaseKey> keys);

private:
  struct FetchedLicence {
    fundamentals::LicenseStatus status;
    bool owned;
    bool subscribed;
    std::optional<internals::LibraryObject> release;
  };
  FetchedLicence fetchLicence(const fundamentals::GameReleaseKey& key);
  void removeLocally(sql_fundamentals::DatabaseSession& session, const std::vector<fundamentals::GameReleaseKey>& keys);
};

// The base release first, then each DLC; a key named twice keeps its last answer.
std::map<fundamentals::GameReleaseKey, fundamentals::LicenseStatus> retrieveOwnershipStatusForProduct(
    const fundamentals::GameReleaseKey& baseKey, const std::vector<fundamentals::GameReleaseKey>& dlcKeys,
    LicenseManager& manager, OnlyUseCache onlyUseCache);

}  // namespace tavrel::user_library
