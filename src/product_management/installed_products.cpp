#include "product_management/installed_products.h"

#include <Poco/UUID.h>
#include <fmt/format.h>

#include "fundamentals/scope_executor.h"
#include "fundamentals/singleton_database_initialisation.h"
#include "product_management/product_errors.h"
#include "product_management/product_lock.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::product_management {

using fundamentals::Optional;
using fundamentals::ProductId;
using fundamentals::ScopeExecutor;
using sql_fundamentals::DatabaseSession;

namespace {

std::string storageAccessName(const ProductId& productId) { return "Disabling Storage Access for " + productId.str(); }

void verifyStoreLock(const ProductLock& lock, const ProductId& productId, const char* where) {
  if (ProductLocker::Instance().verifyLock(lock, productId)) return;
  throw ProductLockError(
      fmt::format("An invalid lock, {} (ID: {}), was provided when storing installed product '{}' "
                  "in {}.",
                  lock.name(), lock.lockId().toString(), productId, where));
}

}  // namespace

InstalledProducts::InstalledProducts() { populateCache(); }

void InstalledProducts::populateCache() {
  if (!fundamentals::SingletonDatabaseInitialisation::shouldInitialise()) return;
  std::lock_guard guard(mutex_);
  InstalledProduct::allowAllEntries_ = true;
  ScopeExecutor disable("Disabling Storage Access for allEntries of InstalledProduct entities.",
                        [] { InstalledProduct::allowAllEntries_ = false; });
  product_storage::tavrel_db::TavrelDb db("InstalledProducts Load All");
  for (auto& record : sql_fundamentals::allEntries<InstalledProduct>(db.session())) {
    const auto productId = record.productId();
    products_.try_emplace(productId, std::move(record));
  }
}

void InstalledProducts::store(InstalledProduct& record, const ProductLock& lock, DatabaseSession& session) {
  const auto productId = record.productId();
  verifyStoreLock(lock, productId, "memory and database");
  std::lock_guard guard(mutex_);
  const auto installationId = record.installationId();
  const auto cached = products_.find(productId);
  if (installationId != 0 && cached == products_.end()) {
    throw ProductNotFoundError(productId, "Failed to locate the installed product to update in memory and database.");
  }
  {
    enableStorageAccess(record, true);
    ScopeExecutor disable(storageAccessName(productId), [&record] { enableStorageAccess(record, false); });
    session << record;
  }
  if (installationId != 0) {
    cached->second = record;
    return;
  }
  // A new installation, or a record without its id for one that exists: the database holds
  // the installation id and date, so the entry becomes the record as stored.
  InstalledProduct stored(productId);
  session >> stored;
  if (cached == products_.end()) {
    products_.emplace(productId, std::move(stored));
  } else {
    cached->second = std::move(stored);
  }
}

void InstalledProducts::store(const InstalledProduct& record, const ProductLock& lock) {
  const auto& productId = record.productId();
  verifyStoreLock(lock, productId, "memory");
  std::lock_guard guard(mutex_);
  const auto cached = products_.find(productId);
  if (record.installationId() != 0) {
    if (cached == products_.end()) {
      throw ProductNotFoundError(productId, "Failed to locate the installed product to update in memory.");
    }
    cached->second = record;
  } else if (cached == products_.end()) {
    products_.emplace(productId, record);
  }
}

void InstalledProducts::remove(const ProductId& productId, const ProductLock& lock, DatabaseSession& session) {
  if (!ProductLocker::Instance().verifyLock(lock, productId)) {
    throw ProductLockError(
        fmt::format("An invalid lock was provided when removing an installed product. The lock {} "
                    "(ID: {}) for product '{}' is not valid.",
                    lock.name(), lock.lockId().toString(), productId));
  }
  std::lock_guard guard(mutex_);
  const auto cached = products_.find(productId);
  if (cached == products_.end()) {
    throw ProductNotFoundError(productId, "Failed to locate the installed product to remove.");
  }
  auto& entry = cached->second;
  enableStorageAccess(entry, true);
  bool erased = false;
  ScopeExecutor disable(storageAccessName(productId), [&] {
    if (!erased) enableStorageAccess(entry, false);
  });
  sql_fundamentals::deleteEntry(session, entry);
  products_.erase(cached);
  erased = true;
}

std::vector<InstalledProduct> InstalledProducts::products() const {
  std::lock_guard guard(mutex_);
  std::vector<InstalledProduct> copies;
  copies.reserve(products_.size());
  for (const auto& [productId, record] : products_) copies.push_back(record);
  return copies;
}

InstalledProduct InstalledProducts::product(const ProductId& productId) const {
  if (auto record = tryProduct(productId)) return std::move(*record);
  throw ProductNotFoundError(productId, "Failed to locate the installed product.");
}

Optional<InstalledProduct> InstalledProducts::tryProduct(const ProductId& productId) const {
  std::lock_guard guard(mutex_);
  const auto cached = products_.find(productId);
  if (cached == products_.end()) return fundamentals::nullopt;
  return cached->second;
}

bool InstalledProducts::hasProduct(const ProductId& productId) const {
  std::lock_guard guard(mutex_);
  return products_.contains(productId);
}

bool InstalledProducts::isStored(const ProductId& productId, DatabaseSession& session) const {
  std::lock_guard guard(mutex_);
  InstalledProduct record(productId);
  enableStorageAccess(record, true);
  ScopeExecutor disable(storageAccessName(productId), [&record] { enableStorageAccess(record, false); });
  return sql_fundamentals::hasEntry(session, record);
}

void InstalledProducts::enableStorageAccess(InstalledProduct& record, bool enabled) { record.storageAccess_ = enabled; }

bool storeProductBranchAndTimestamp(const ProductId& productId, const Optional<std::string>& branch,
                                    const Optional<std::uint64_t>& buildId, const ProductLock& lock) {
  auto& installed = InstalledProducts::Instance();
  auto record = installed.tryProduct(productId);
  if (!record) {
    product_storage::tavrel_db::TavrelDb db("ClientCore::storeProductBranchAndTimestamp");
    auto settings = ProductSettings::storedSettingsOrDefault(fundamentals::GameReleaseKey(productId), db.session());
    settings.selectedBranch = branch;
    settings.selectedBuildId = buildId;
    db.session() << settings;
    return true;
  }
  record->settings.selectedBranch = branch;
  record->settings.selectedBuildId = buildId;
  if (buildId && record->settings.autoUpdateEnabled) {
    service_library::Logger::Info("Disabling auto-updates for {} because rollback {} was selected", productId,
                                  *buildId);
    record->settings.autoUpdateEnabled = false;
  }
  product_storage::tavrel_db::TavrelDb db("storeProductBranchAndTimestamp store product");
  installed.store(*record, lock, db.session());
  return true;
}

}  // namespace tavrel::product_management
