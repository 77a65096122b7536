#pragma once
// What the user chose for one game release: a build or branch to stay on (with the branch's
// password), automatic updates, cloud storage, the overlay, a desktop shortcut and custom launch
// parameters. One row of `ProductSettings` per release key; a release without a row has the
// defaults (updates, cloud storage and overlay on; the rest off or absent).
//
//   auto settings = ProductSettings::storedSettingsOrDefault(key, db.session());
//   settings.autoUpdateEnabled = false;
//   db.session() << settings;                      // announces "ProductSettingsChanged"
//
// The branch password rests encrypted (AES-256-GCM, the key kept in the credential store);
// a password an earlier version left in the clear is still read, and written protected as
// soon as it is read. Log texts show it masked only.

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::product_management {

class ProductSettings : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // The defaults of the release.
  explicit ProductSettings(fundamentals::GameReleaseKey key);
  ProductSettings(fundamentals::GameReleaseKey key, bool autoUpdateEnabled, bool cloudStorageEnabled,
                  bool overlayEnabled, bool desktopShortcut, bool customLaunchParameters,
                  fundamentals::Optional<std::uint64_t> selectedBuildId,
                  fundamentals::Optional<std::string> selectedBranch,
                  fundamentals::Optional<std::string> branchPassword);
  ProductSettings(const ProductSettings&) = default;
  ProductSettings(ProductSettings&&) = default;
  // Every field but the key; the key too only when this object has none (platform "unknown"
  // or an empty product id), so settings loaded for one release keep their release.
  ProductSettings& operator=(const ProductSettings& other);
  ProductSettings& operator=(ProductSettings&& other);

  const fundamentals::GameReleaseKey& key() const { return key_; }

  // The stored settings, or the defaults when the release has none. A database error is
  // thrown, never answered with the defaults (a later store would overwrite the real ones).
  static ProductSettings storedSettingsOrDefault(const fundamentals::GameReleaseKey& key,
                                                 sql_fundamentals::DatabaseSession& session);
  // The same in a transaction of its own.
  static ProductSettings storedSettingsOrDefault(const fundamentals::GameReleaseKey& key);

  // `MissingEntity` (object unchanged) when the release has no row.
  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // Adds the release key when missing, then inserts or replaces the row.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // Throws `GeneralDatabaseError` when there was no row.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;
  // Announces "ProductSettingsChanged" for the release.
  void entityChanged() const override;

  friend bool operator==(const ProductSettings& left, const ProductSettings& right);

  bool autoUpdateEnabled = true;
  bool cloudStorageEnabled = true;
  bool overlayEnabled = true;
  bool desktopShortcut = false;
  bool customLaunchParameters = false;
  fundamentals::Optional<std::uint64_t> selectedBuildId;
  fundamentals::Optional<std::string> selectedBranch;
  fundamentals::Optional<std::string> branchPassword;

private:
  fundamentals::GameReleaseKey key_;
};

// One entry per row of `ProductSettings`; the first row of a key wins.
std::unordered_map<fundamentals::GameReleaseKey, ProductSettings> mappedProductSettings(
    sql_fundamentals::DatabaseSession& session);

// True only when both the release's own switch and the global setting are on.
bool isAutoUpdateEnabled(bool releaseAutoUpdate, bool globalAutoUpdate);

// "key: ...; selectedBuildId: ...; ..." with the branch password masked.
std::ostream& operator<<(std::ostream& stream, const ProductSettings& settings);

enum class UpdateCheckMode : std::uint8_t { Regular = 0, ForceCheck = 1, ForceUpdate = 2 };
using fundamentals::operator<<;

// Kept for the install and update steps that name an earlier overlay installation: there is
// nothing to remove any more.
void removeOldOverlay(const std::string& path);

// The products whose saves live in the documents folder "The Brandel 3".
const std::set<fundamentals::ProductId>& brandel3CloudSaveMergeHackIds();
// Deletes "user.settings" from that folder when it is the folder's only entry, so that the
// cloud saves merge; anything else is logged and left alone. Never throws.
void applyBrandel3CloudSaveMergeHack();

}  // namespace tavrel::product_management

namespace tavrel::sql_fundamentals {

template <>
struct EntityTrait<product_management::ProductSettings> {
  static const char* const allEntriesSql;
  // Writes a password found in the clear back in protected form.
  static product_management::ProductSettings toEntity(const Poco::Data::Row& row, DatabaseSession& session);
};

}  // namespace tavrel::sql_fundamentals

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::product_management::UpdateCheckMode> {
  static std::string toValueName(const product_management::UpdateCheckMode& value);
};

template <>
struct fmt::formatter<tavrel::product_management::ProductSettings> : fmt::formatter<std::string_view> {
  auto format(const tavrel::product_management::ProductSettings& settings, format_context& context) const
      -> decltype(context.out());
};
