#include "client_base/extras_id.h"

#include <ostream>
#include <utility>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::client_base {

const ExtrasId ExtrasId::Empty{};

ExtrasId::ExtrasId(fundamentals::ProductId productId, const std::string& goodyId)
    : productId_{std::move(productId)}, goodyId_{fundamentals::string_algorithms::trim(goodyId)} {
  if (productId_.empty()) {
    throw error_handling::TracedError{
        fmt::format("The associated product ID for the goody '{}' cannot be empty.", goodyId_)};
  }
  if (goodyId_.empty()) {
    throw error_handling::TracedError{fmt::format("The goody ID for the product '{}' cannot be empty.", productId_)};
  }
}

bool ExtrasId::operator==(const ExtrasId& other) const {
  return productId_ == other.productId_ && goodyId_ == other.goodyId_;
}

bool ExtrasId::operator<(const ExtrasId& other) const {
  if (productId_.str() != other.productId_.str()) return productId_.str() < other.productId_.str();
  return goodyId_ < other.goodyId_;
}

std::ostream& operator<<(std::ostream& stream, const ExtrasId& extrasId) {
  return stream << fmt::format("{}", extrasId);
}

}  // namespace tavrel::client_base

fmt::format_context::iterator fmt::formatter<tavrel::client_base::ExtrasId>::format(
    const tavrel::client_base::ExtrasId& extrasId, format_context& context) const {
  return fmt::formatter<std::string_view>::format(fmt::format("{} ({})", extrasId.goodyId(), extrasId.productId()),
                                                  context);
}
