#pragma once
// `UserLicenses` is the process-wide table of licence states per user and release that the
// library, the piece sources and game launching consult without touching the database. Its
// writers that take a session keep the table and the database in step.
//
//   auto& licences = fundamentals::Singleton<UserLicenses, std::mutex>::Instance();
//   licences.initialize(session);                        // reload from the database
//   licences.add(userId, keys, LicenseStatus::Owned, false, session);
//   if (licences.status(userId, key) == LicenseStatus::Owned) ...

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fundamentals/game_release_key.h"
#include "fundamentals/license_status.h"
#include "fundamentals/optional.h"
#include "fundamentals/singleton.h"
#include "sql_fundamentals/product_license.h"

namespace tavrel::sql_fundamentals {

class DatabaseSession;

class UserLicenses : private fundamentals::Singleton<UserLicenses, std::mutex> {
  friend class fundamentals::Singleton<UserLicenses, std::mutex>;

public:
  using fundamentals::Singleton<UserLicenses, std::mutex>::Instance;
  using Keys = std::vector<fundamentals::GameReleaseKey>;

  // Empties the table and, unless database-loading caches are switched off, fills it with every
  // stored licence.
  void initialize(DatabaseSession& session);

  // `Unchecked` for a user or key without an entry.
  fundamentals::LicenseStatus status(std::uint64_t userId, const fundamentals::GameReleaseKey& key) const;
  // Empty for a missing entry and for the status `Unknown`.
  fundamentals::Optional<ProductLicense> license(std::uint64_t userId, const fundamentals::GameReleaseKey& key) const;

  // Table only.
  void add(std::uint64_t userId, const fundamentals::GameReleaseKey& key, fundamentals::LicenseStatus status,
           bool isOwned);
  void add(std::uint64_t userId, const Keys& keys, fundamentals::LicenseStatus status, bool isOwned);
  // For a caller that holds the table's mutex already.
  void add(std::uint64_t userId, const fundamentals::GameReleaseKey& key, fundamentals::LicenseStatus status,
           bool isOwned, const std::lock_guard<std::mutex>& held);
  // An `Owned` licence is stored first; a database error leaves the table unchanged.
  void add(const ProductLicense& licence, DatabaseSession& session);
  void add(std::uint64_t userId, const Keys& keys, fundamentals::LicenseStatus status, bool isOwned,
           DatabaseSession& session);

  // True when the key was in the user's entry; the user's entry itself stays.
  bool remove(std::uint64_t userId, const fundamentals::GameReleaseKey& key);
  bool remove(std::uint64_t userId, const fundamentals::GameReleaseKey& key, const std::lock_guard<std::mutex>& held);
  // Deletes the stored licence too, when there is one.
  bool remove(const ProductLicense& licence, DatabaseSession& session);

  // Keys whose status is `Owned`.
  Keys licensesOfUser(std::uint64_t userId) const;
  std::vector<std::pair<fundamentals::GameReleaseKey, bool>> licensesAndOwnershipOfUser(std::uint64_t userId) const;
  // Keys whose isOwned flag is set, whatever their status.
  std::unordered_set<fundamentals::GameReleaseKey> trulyOwnedByUser(std::uint64_t userId) const;
  // True once anything was added for the user, even when its keys are gone again.
  bool hasOwnerships(std::uint64_t userId) const;
  void clear();

  std::mutex& mutex() const { return mutex_; }

private:
  UserLicenses() = default;

  using Entry = std::pair<fundamentals::LicenseStatus, bool>;

  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::unordered_map<fundamentals::GameReleaseKey, Entry>> table_;
};

}  // namespace tavrel::sql_fundamentals
