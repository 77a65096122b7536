#include "product_management/dlc_selection.h"

#include <algorithm>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "product_management/installation_configuration.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::product_management {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using fundamentals::ProductId;
using service_library::Logger;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;

namespace {

std::string joinedKeys(const std::vector<GameReleaseKey>& keys) { return fmt::format("{}", fmt::join(keys, "', '")); }

std::uint64_t storeProductNumber(const GameReleaseKey& key) { return ProductId(key).asNumber(); }

}  // namespace

ManuallyUninstalledDlc::ManuallyUninstalledDlc(fundamentals::ZarnGameReleaseKey base,
                                               fundamentals::ZarnGameReleaseKey dlc)
    : base_(std::move(base).release()), dlc_(std::move(dlc).release()) {}

ManuallyUninstalledDlc::Outcome ManuallyUninstalledDlc::store(DatabaseSession& session) const {
  if (exists(session)) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  sql_fundamentals::WriteStatement(session)
      << "INSERT INTO ManuallyUninstalledDlcs (baseProductId, dlcProductId) VALUES (:base, :dlc);",
      keywords::bind(storeProductNumber(base_), "base"), keywords::bind(storeProductNumber(dlc_), "dlc"), keywords::now;
  return {DatabaseOperationResult::Inserted, {}};
}

void ManuallyUninstalledDlc::remove(DatabaseSession& session) const {
  sql_fundamentals::WriteStatement(session)
      << "DELETE FROM ManuallyUninstalledDlcs WHERE baseProductId = :base AND dlcProductId = :dlc;",
      keywords::bind(storeProductNumber(base_), "base"), keywords::bind(storeProductNumber(dlc_), "dlc"), keywords::now;
}

bool ManuallyUninstalledDlc::exists(DatabaseSession& session) const {
  Poco::Int64 count = 0;
  sql_fundamentals::ReadStatement(session) >>
      "SELECT COUNT(*) FROM ManuallyUninstalledDlcs WHERE baseProductId = :base AND dlcProductId = :dlc;",
      keywords::bind(storeProductNumber(base_), "base"), keywords::bind(storeProductNumber(dlc_), "dlc"),
      keywords::into(count), keywords::now;
  return count != 0;
}

ManuallyUninstalledDlcs allManuallyUninstalledDlcsFor(DatabaseSession& session,
                                                      const fundamentals::ZarnGameReleaseKey& base) {
  sql_fundamentals::ReadStatement statement(session);
  statement >> "SELECT dlcProductId FROM ManuallyUninstalledDlcs WHERE baseProductId = :base;",
      keywords::bind(storeProductNumber(base.get()), "base"), keywords::now;
  ManuallyUninstalledDlcs records;
  for (const auto& row : statement.records()) {
    const ProductId dlc(sql_fundamentals::readColumn<std::uint64_t>(row, "dlcProductId"));
    records.emplace(base, GameReleaseKey(dlc));
  }
  return records;
}

std::vector<GameReleaseKey> selectDlcsForAutomaticInstallation(
    const fundamentals::ZarnGameReleaseKey& base, const std::vector<GameReleaseKey>& dlcs,
    std::function<bool(const GameReleaseKey&)> isOwned,
    std::function<ManuallyUninstalledDlcs()> manuallyUninstalledDlcs,
    std::function<fundamentals::Optional<InstallationConfiguration>()> installationConfiguration) {
  using fundamentals::constraints::NonNullValue;
  const NonNullValue<std::function<bool(const GameReleaseKey&)>> owned(std::move(isOwned));
  const NonNullValue<std::function<ManuallyUninstalledDlcs()>> uninstalledByHand(std::move(manuallyUninstalledDlcs));
  const NonNullValue<std::function<fundamentals::Optional<InstallationConfiguration>()>> configured(
      std::move(installationConfiguration));
  Logger::Info("Selecting DLCs of '{}' for automatic installation out of {} available DLCs: '{}'.", base.get(),
               dlcs.size(), joinedKeys(dlcs));
  std::vector<GameReleaseKey> selected;
  const auto uninstalled = uninstalledByHand.get()();
  const auto configuration = configured.get()();
  for (const auto& dlc : dlcs) {
    if (!owned.get()(dlc)) {
      Logger::Debug("Will not select DLC '{}' because it is not owned.", dlc);
      continue;
    }
    const bool removedByHand = std::any_of(uninstalled.begin(), uninstalled.end(), [&](const auto& record) {
      return record.base() == base.get() && record.dlc() == dlc;
    });
    if (removedByHand) {
      Logger::Debug("Will not select DLC '{}' because it has been manually uninstalled.", dlc);
      continue;
    }
    if (configuration && !configuration->shouldInstallDlcWithBaseGame(ProductId(dlc))) {
      Logger::Debug("Will not select DLC '{}' because it's prohibited by the installation configuration.", dlc);
      continue;
    }
    selected.push_back(dlc);
  }
  Logger::Info("Selected {} DLC(s) of '{}' for automatic installation (or update): '{}'.", selected.size(), base.get(),
               joinedKeys(selected));
  return selected;
}

void ActivationManifests::insert(const ActivationManifestData& data) {
  std::lock_guard guard(mutex_);
  entries_.insert_or_assign(data.productId, data);
}

ActivationManifestData ActivationManifests::operator[](const ProductId& productId) const {
  std::lock_guard guard(mutex_);
  const auto entry = entries_.find(productId);
  if (entry != entries_.end()) return entry->second;
  ActivationManifestData empty;
  empty.productId = productId;
  return empty;
}

void ActivationManifests::remove(const ProductId& productId) {
  std::lock_guard guard(mutex_);
  entries_.erase(productId);
}

}  // namespace tavrel::product_management
