#pragma once
// `AvailableProductLanguages` names the product and, when one is chosen, the build whose
// languages a page may offer for an installation. The languages themselves are found from the
// build's repository; until then the value only says which product and build it is about.
//
//   AvailableProductLanguages languages(ProductId("1207658924"), fundamentals::nullopt);
//   languages.productId();    // "1207658924"
//   languages.buildId();      // empty: no build chosen

#include <cstdint>
#include <utility>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"

namespace tavrel::content_system {

class AvailableProductLanguages {
public:
  AvailableProductLanguages() = default;
  AvailableProductLanguages(fundamentals::ProductId productId, fundamentals::Optional<std::uint64_t> buildId)
      : productId_(std::move(productId)), buildId_(buildId) {}

  const fundamentals::ProductId& productId() const { return productId_; }
  const fundamentals::Optional<std::uint64_t>& buildId() const { return buildId_; }

  friend bool operator==(const AvailableProductLanguages&, const AvailableProductLanguages&) = default;

private:
  fundamentals::ProductId productId_;
  fundamentals::Optional<std::uint64_t> buildId_;
};

}  // namespace tavrel::content_system
