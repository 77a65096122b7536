#pragma once
// Whether the user may see a product's builds that are not public (advanced access), as the
// build selection asks it.
//
//   class Access : public AdvancedAccessRetrieverInterface {
//     bool hasAdvancedAccess(const ProductId&) override { return false; }
//   };

#include "fundamentals/product_id.h"

namespace tavrel::content_system_base {

class AdvancedAccessRetrieverInterface {
public:
  virtual ~AdvancedAccessRetrieverInterface() = default;
  virtual bool hasAdvancedAccess(const fundamentals::ProductId& productId) = 0;
};

}  // namespace tavrel::content_system_base
