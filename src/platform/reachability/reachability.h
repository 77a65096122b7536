#pragma once
// Stand-in for the platform's network reachability test: the network counts as reachable
// without first establishing a connection when the IPv4 routing table has a default route that
// is up. The table is read from /proc/net/route, or from the file named by
// TAVREL_ROUTE_TABLE (same format) when that is set, so that tests can describe a machine.
//
//   if (reachability::isDefaultRouteReachable()) { ... request a token ... }

#include <string>

namespace tavrel::platform::reachability {

inline constexpr const char* routeTableVariable = "TAVREL_ROUTE_TABLE";

// False when the table cannot be read.
bool isDefaultRouteReachable();

// The same test on the text of a routing table in the /proc/net/route format.
bool hasDefaultRoute(const std::string& routeTable);

}  // namespace tavrel::platform::reachability
