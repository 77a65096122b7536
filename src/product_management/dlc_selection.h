#pragma once
// Which DLCs of a base product are installed or updated with it without the user picking them:
// those the user owns, has not uninstalled by hand, and the product's installation
// configuration does not forbid. Also the records of DLCs uninstalled by hand, and an in-memory
// table of per-product activation-manifest data.
//
//   auto selected = selectDlcsForAutomaticInstallation(
//       base, candidates, [&](const GameReleaseKey& dlc) { return library.owns(dlc); },
//       [&] { return allManuallyUninstalledDlcsFor(db.session(), base); },
//       [&] { return configuration.installation(); });
//   db.session() << ManuallyUninstalledDlc(base, dlc);     // the user removed it

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fundamentals/constrained_value.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/zarn_game_release_key.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::product_management {

class InstallationConfiguration;

// A DLC the user removed by hand from an installed base product; the row goes with the base
// product's installation.
class ManuallyUninstalledDlc : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // Both keys must be store release keys.
  ManuallyUninstalledDlc(fundamentals::ZarnGameReleaseKey base, fundamentals::ZarnGameReleaseKey dlc);

  const fundamentals::GameReleaseKey& base() const { return base_; }
  const fundamentals::GameReleaseKey& dlc() const { return dlc_; }

  // `AlreadyUpToDate` when the row exists, else `Inserted`.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // Nothing happens without a row.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const ManuallyUninstalledDlc& left, const ManuallyUninstalledDlc& right) {
    return left.base_ == right.base_ && left.dlc_ == right.dlc_;
  }

private:
  fundamentals::GameReleaseKey base_;
  fundamentals::GameReleaseKey dlc_;
};

}  // namespace tavrel::product_management

template <>
struct std::hash<tavrel::product_management::ManuallyUninstalledDlc> {
  std::size_t operator()(const tavrel::product_management::ManuallyUninstalledDlc& record) const {
    const std::hash<std::string> hashText;
    const auto first = hashText(record.base().str());
    return first ^ (hashText(record.dlc().str()) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
  }
};

namespace tavrel::product_management {

using ManuallyUninstalledDlcs = std::unordered_set<ManuallyUninstalledDlc>;

// The records of the base product, one per DLC.
ManuallyUninstalledDlcs allManuallyUninstalledDlcsFor(sql_fundamentals::DatabaseSession& session,
                                                      const fundamentals::ZarnGameReleaseKey& base);

// Keeps the candidates' order. Each function is called on the caller's thread; the last two
// once each, before the first candidate is looked at. Their exceptions reach the caller. An
// empty function is a broken precondition: `UndefinedBehaviorError` before anything is called.
std::vector<fundamentals::GameReleaseKey> selectDlcsForAutomaticInstallation(
    const fundamentals::ZarnGameReleaseKey& base, const std::vector<fundamentals::GameReleaseKey>& dlcs,
    std::function<bool(const fundamentals::GameReleaseKey&)> isOwned,
    std::function<ManuallyUninstalledDlcs()> manuallyUninstalledDlcs,
    std::function<fundamentals::Optional<InstallationConfiguration>()> installationConfiguration);

struct ActivationManifestData {
  fundamentals::ProductId productId;
  std::string manifestName;
  std::string manifestUrl;
  std::string manifestHash;
  std::uint64_t manifestSize = 0;
  std::string targetPath;
  std::string signature;
};

// Thread-safe; readers get copies.
class ActivationManifests {
public:
  // Inserts or replaces the entry of the data's product.
  void insert(const ActivationManifestData& data);
  // The entry, or empty data of the product (no entry is made).
  ActivationManifestData operator[](const fundamentals::ProductId& productId) const;
  void remove(const fundamentals::ProductId& productId);

private:
  mutable std::mutex mutex_;
  std::map<fundamentals::ProductId, ActivationManifestData> entries_;
};

}  // namespace tavrel::product_management
