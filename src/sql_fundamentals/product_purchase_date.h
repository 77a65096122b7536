#pragma once
// `ProductPurchaseDate` records when one user bought one release and when it was added to the
// library; either date may be unknown. Rows of the product database's "ProductPurchaseDates".
//
//   session << ProductPurchaseDate(key, userId, boughtAt, addedAt);
//   storeProductPurchaseDates(session, userId, datesFromTheLibraryService);   // replaces all
//   for (const auto& dates : allProductPurchaseDatesFor(session, userId)) show(dates);

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::sql_fundamentals {

class ProductPurchaseDate : public Entity {
public:
  using Date = fundamentals::Optional<std::chrono::sys_seconds>;

  ProductPurchaseDate(fundamentals::GameReleaseKey key, std::uint64_t userId);
  ProductPurchaseDate(fundamentals::GameReleaseKey key, std::uint64_t userId, Date purchaseDate, Date addedDate);

  const fundamentals::GameReleaseKey& key() const { return key_; }
  std::uint64_t userId() const { return userId_; }
  const Date& purchaseDate() const { return purchaseDate_; }
  const Date& addedDate() const { return addedDate_; }

  // Replaces both dates by the stored ones (a stored NULL clears a date).
  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // `InvalidData` for the user 0. An update writes both dates, so an absent date clears the
  // stored one. A new row stores its release key and user first.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // A missing row is no error.
  void remove(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

  std::pair<DatabaseOperationResult, std::string> update(DatabaseSession& session) const;
  std::pair<DatabaseOperationResult, std::string> insert(DatabaseSession& session) const;

  friend bool operator==(const ProductPurchaseDate& left, const ProductPurchaseDate& right) {
    return left.key_ == right.key_ && left.userId_ == right.userId_ && left.purchaseDate_ == right.purchaseDate_ &&
           left.addedDate_ == right.addedDate_;
  }

private:
  fundamentals::GameReleaseKey key_;
  std::uint64_t userId_;
  Date purchaseDate_;
  Date addedDate_;
};

std::vector<ProductPurchaseDate> allProductPurchaseDatesFor(DatabaseSession& session, std::uint64_t userId);

// Replaces all the user's dates by `dates` (stored for `userId` whatever user they carry; of
// several records of one release the first counts). Their release keys must be stored already.
// The old dates go only together with the new ones being written: a failure keeps them all.
// An empty list changes nothing.
void storeProductPurchaseDates(DatabaseSession& session, std::uint64_t userId,
                               const std::vector<ProductPurchaseDate>& dates);

}  // namespace tavrel::sql_fundamentals
