#pragma once
// `DelayedAutoUpdate` is a postponed automatic update of one installed product: its row of the
// product database's "DelayedAutoUpdates". Removing it announces `UpdateDelayChanged` for the
// product's store release.
//
//   deleteEntry(db.session(), DelayedAutoUpdate(productId));

#include "fundamentals/product_id.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::user_library {

class DelayedAutoUpdate : public sql_fundamentals::Entity {
public:
  explicit DelayedAutoUpdate(fundamentals::ProductId productId) : productId_(std::move(productId)) {}

  const fundamentals::ProductId& productId() const { return productId_; }

  // Deletes the product's row; nothing happens without one.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;
  void entityChanged() const override;

private:
  fundamentals::ProductId productId_;
};

}  // namespace tavrel::user_library
