#pragma once
// `ExtrasId`: the identity of an extra (a goody) of a product, its product id and goody id.
//
//   client_base::ExtrasId extra{ProductId{"12"}, " 55 "};   // goody "55"
//   fmt::format("{}", extra);                                // "55 (12)"

#include <iosfwd>
#include <string>

#include <fmt/format.h>

#include "fundamentals/product_id.h"

namespace tavrel::client_base {

class ExtrasId {
public:
  static const ExtrasId Empty;

  // The goody id is trimmed; an empty product id or goody id throws `TracedError`.
  ExtrasId(fundamentals::ProductId productId, const std::string& goodyId);

  const fundamentals::ProductId& productId() const { return productId_; }
  const std::string& goodyId() const { return goodyId_; }
  bool empty() const { return goodyId_.empty(); }

  bool operator==(const ExtrasId& other) const;
  bool operator!=(const ExtrasId& other) const { return !(*this == other); }
  // By the product id's text, then the goody id, byte-wise.
  bool operator<(const ExtrasId& other) const;

private:
  ExtrasId() = default;

  fundamentals::ProductId productId_;
  std::string goodyId_;
};

std::ostream& operator<<(std::ostream& stream, const ExtrasId& extrasId);

}  // namespace tavrel::client_base

template <>
struct fmt::formatter<tavrel::client_base::ExtrasId> : fmt::formatter<std::string_view> {
  format_context::iterator format(const tavrel::client_base::ExtrasId& extrasId, format_context& context) const;
};
