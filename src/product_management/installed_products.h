#pragma once
// The client's one in-memory view of what is installed: a map from product id to installed
// product record, loaded from the product database on first use and kept in step with it by
// every store and removal that goes through it. Changes need the product's lock.
//
//   auto lock = ProductLocker::Instance().lock(productId, "addOfflineProduct");
//   {
//     TavrelDb db("Recording an installation");
//     InstalledProducts::Instance().store(record, lock, db.session());   // record gets its id
//   }
//   auto installed = InstalledProducts::Instance().tryProduct(productId); // a copy
//
// Lock order: the product's lock, the caller's transaction, this store's mutex, the session's
// write lock. The map changes after the statements ran and before the caller commits.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/singleton.h"
#include "product_management/installed_product.h"

namespace tavrel::product_management {

class ProductLock;

class InstalledProducts : private fundamentals::Singleton<InstalledProducts, std::mutex> {
  friend class fundamentals::Singleton<InstalledProducts, std::mutex>;

public:
  using Singleton::Instance;

  // Adds every record of the product database that the map lacks, in a transaction of its own.
  // Does nothing when singletons are not to read their databases.
  void populateCache();

  // Stores the record through the caller's session, then caches it as stored. A record with an
  // installation id must be cached already. Throws `ProductLockError` unless `lock` is the
  // product's, `ProductNotFoundError` for an unknown installation; database errors pass
  // through and leave the map as it was.
  void store(InstalledProduct& record, const ProductLock& lock, sql_fundamentals::DatabaseSession& session);
  // The same in memory only: no database, no announcement.
  void store(const InstalledProduct& record, const ProductLock& lock);
  // Throws as `store` does; the entry stays when the deletion fails.
  void remove(const fundamentals::ProductId& productId, const ProductLock& lock,
              sql_fundamentals::DatabaseSession& session);

  // Readers hand out copies.
  std::vector<InstalledProduct> products() const;
  // Throws `ProductNotFoundError` for a product that is not installed.
  InstalledProduct product(const fundamentals::ProductId& productId) const;
  fundamentals::Optional<InstalledProduct> tryProduct(const fundamentals::ProductId& productId) const;
  bool hasProduct(const fundamentals::ProductId& productId) const;
  // Whether the product database has the product's record (false also on a database error).
  bool isStored(const fundamentals::ProductId& productId, sql_fundamentals::DatabaseSession& session) const;

  static void enableStorageAccess(InstalledProduct& record, bool enabled);

private:
  InstalledProducts();

  mutable std::mutex mutex_;
  std::map<fundamentals::ProductId, InstalledProduct> products_;
};

// Sets the release's branch and selected build: in its settings alone when the product is not
// installed, else in its installed record, where choosing a build turns automatic updates off.
bool storeProductBranchAndTimestamp(const fundamentals::ProductId& productId,
                                    const fundamentals::Optional<std::string>& branch,
                                    const fundamentals::Optional<std::uint64_t>& buildId, const ProductLock& lock);

}  // namespace tavrel::product_management
