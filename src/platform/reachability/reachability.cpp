#include "platform/reachability/reachability.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavrel::platform::reachability {

namespace {

constexpr const char* kKernelRouteTable = "/proc/net/route";
constexpr unsigned long kRouteUp = 0x1;

}  // namespace

bool hasDefaultRoute(const std::string& routeTable) {
  std::istringstream lines(routeTable);
  std::string line;
  std::getline(lines, line);  // column titles
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flags;
    if (!(fields >> interface >> destination >> gateway >> flags)) continue;
    if (destination == "00000000" && (std::strtoul(flags.c_str(), nullptr, 16) & kRouteUp) != 0) return true;
  }
  return false;
}

bool isDefaultRouteReachable() {
  const char* overridden = std::getenv(routeTableVariable);
  std::ifstream file(overridden != nullptr && *overridden != '\0' ? overridden : kKernelRouteTable);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  return hasDefaultRoute(text.str());
}

}  // namespace tavrel::platform::reachability
