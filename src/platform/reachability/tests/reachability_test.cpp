#include "platform/reachability/reachability.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "tests/support/temporary_root.h"

namespace tavrel::platform::reachability {
namespace {

constexpr const char* kTitles = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(Reachability, DefaultRouteMustExistAndBeUp) {
  const struct {
    const char* routes;
    bool reachable;
  } cases[] = {
      {"eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", true},
      {"eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},  // only a local network
      {"eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},  // default route down
      {"", false},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(hasDefaultRoute(std::string(kTitles) + entry.routes), entry.reachable) << entry.routes;
  }
}

TEST(Reachability, ReadsTheTableNamedBySetting) {
  test_support::TemporaryFolder folder;
  const auto table = folder.path() / "routes";
  std::ofstream(table) << kTitles << "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
  ::setenv(routeTableVariable, table.c_str(), 1);
  EXPECT_TRUE(isDefaultRouteReachable());
  std::ofstream(table) << kTitles;
  EXPECT_FALSE(isDefaultRouteReachable());
  ::setenv(routeTableVariable, (table.string() + ".missing").c_str(), 1);
  EXPECT_FALSE(isDefaultRouteReachable());
  ::unsetenv(routeTableVariable);
}

}  // namespace
}  // namespace tavrel::platform::reachability
