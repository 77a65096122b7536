#pragma once
// The name of a subscription service of another platform through which a user holds a game.
//
//   std::set<SubscriptionName> names{{"B"}, {"A"}};   // ordered by byte comparison: A, B

#include <compare>
#include <string>

namespace tavrel::external_platforms_fundamentals {

struct SubscriptionName {
  std::string text;
  friend auto operator<=>(const SubscriptionName&, const SubscriptionName&) = default;
};

}  // namespace tavrel::external_platforms_fundamentals
