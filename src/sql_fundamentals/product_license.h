#pragma once
// `ProductLicense` is one user's licence for one store release: a row of the product database's
// "LicensedReleases" that points to the user's "LibraryReleases" row. `isOwned` tells a true
// ownership (a purchase) from other licensed access such as a subscription.
//
//   session << ProductLicense(user, key, LicenseStatus::Owned, true);   // adds the library release too
//   storeLicensedReleases(session, userId, keys, false);                // many at once
//   for (const auto& licence : allEntries<ProductLicense>(session)) ...

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "fundamentals/game_release_key.h"
#include "fundamentals/license_status.h"
#include "fundamentals/user.h"
#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::sql_fundamentals {

class ProductLicense : public Entity {
public:
  ProductLicense();
  ProductLicense(fundamentals::User owner, fundamentals::GameReleaseKey key);
  ProductLicense(fundamentals::User owner, fundamentals::GameReleaseKey key, fundamentals::LicenseStatus status,
                 bool isOwned);
  ProductLicense(fundamentals::User owner, fundamentals::GameReleaseKey key, fundamentals::LicenseStatus status,
                 bool isOwned, std::uint32_t id);
  // A licence known only by the id of its library release.
  explicit ProductLicense(std::uint32_t id);

  const fundamentals::User& owner() const { return owner_; }
  const fundamentals::GameReleaseKey& key() const { return key_; }
  fundamentals::LicenseStatus status() const { return status_; }
  bool isOwned() const { return isOwned_; }
  // The id of the user's "LibraryReleases" row; 0 until known.
  std::uint32_t id() const { return id_; }
  void setStatus(fundamentals::LicenseStatus status) { status_ = status; }

  // By id when it is known, else by owner and key; the status becomes `Owned`.
  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // Only an `Owned` licence of a user for a valid key is stored; a new one adds its library
  // release (with key and user) first.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // Throws `GeneralDatabaseError` unless exactly one row went; the library release stays.
  void remove(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;
  // Announces a change of the release's ownership.
  void entityChanged() const override;

  // The id is not compared.
  friend bool operator==(const ProductLicense& left, const ProductLicense& right) {
    return left.owner_ == right.owner_ && left.key_ == right.key_ && left.status_ == right.status_ &&
           left.isOwned_ == right.isOwned_;
  }

private:
  fundamentals::User owner_;
  fundamentals::GameReleaseKey key_;
  fundamentals::LicenseStatus status_ = fundamentals::LicenseStatus::Unchecked;
  bool isOwned_ = false;
  mutable std::uint32_t id_ = 0;
};

// "(User: '7', GRK: 'zarn_1', license status: Owned, is owned: true)".
std::ostream& operator<<(std::ostream& stream, const ProductLicense& licence);

template <>
struct EntityTrait<ProductLicense> {
  static const char* const allEntriesSql;
  static ProductLicense toEntity(const Poco::Data::Row& row, DatabaseSession& session);
};

// Adds the keys to the user's library where missing and gives each of them a licence with
// `isOwned`, replacing the flag of a licence that exists. Writes under the session's write
// lock, taken only when the session does not own it. An empty list changes nothing.
void storeLicensedReleases(DatabaseSession& session, std::uint64_t userId,
                           const std::vector<fundamentals::GameReleaseKey>& keys, bool isOwned);

}  // namespace tavrel::sql_fundamentals

template <>
struct fmt::formatter<tavrel::sql_fundamentals::ProductLicense> : fmt::formatter<std::string_view> {
  auto format(const tavrel::sql_fundamentals::ProductLicense& licence, format_context& context) const
      -> decltype(context.out());
};
