#pragma once
// When a product's cloud saves were last synchronised, successfully and not.
//
//   CloudSynchronization sync(productId, lastSuccess, fundamentals::nullopt);
//   if (sync.lastSuccess()) show(*sync.lastSuccess());

#include <chrono>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"

namespace tavrel::cloud_storage {

class CloudSynchronization {
public:
  using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

  explicit CloudSynchronization(fundamentals::ProductId productId,
                                fundamentals::Optional<TimePoint> lastSuccess = fundamentals::nullopt,
                                fundamentals::Optional<TimePoint> lastFailure = fundamentals::nullopt)
      : productId_(std::move(productId)), lastSuccess_(lastSuccess), lastFailure_(lastFailure) {}
  const fundamentals::ProductId& productId() const { return productId_; }
  const fundamentals::Optional<TimePoint>& lastSuccess() const { return lastSuccess_; }
  const fundamentals::Optional<TimePoint>& lastFailure() const { return lastFailure_; }

private:
  fundamentals::ProductId productId_;
  fundamentals::Optional<TimePoint> lastSuccess_;
  fundamentals::Optional<TimePoint> lastFailure_;
};

}  // namespace tavrel::cloud_storage

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::cloud_storage {

// The product's stored record ("CloudSynchronisations"); without a row, one with no dates.
// Database errors pass through.
CloudSynchronization retrieveCloudSynchronization(sql_fundamentals::DatabaseSession& session,
                                                  const fundamentals::ProductId& productId);

}  // namespace tavrel::cloud_storage
