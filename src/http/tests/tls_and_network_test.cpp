#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "file_system/path.h"
#include "http/tls_and_network.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::http {
namespace {

std::string temporaryFile(const std::string& name, const std::string& contents) {
  const auto path = std::filesystem::temp_directory_path() / ("tavrel-tls-" + std::to_string(::getpid()) + name);
  std::ofstream(path) << contents;
  return path.string();
}

TEST(LoadSslCertificates, AMissingOrDamagedBundleIsRefusedAndAGoodOneLoadsOnce) {
  EXPECT_THROW(loadSslCertificates(file_system::Path(std::string("/nonexistent/rootCA.pem"))),
               error_handling::NonRecoverableErrorNotification);
  std::ifstream source(test_support::TestBackend::caCertificateFile());
  const std::string good((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  const auto damaged = temporaryFile("damaged.pem", good +
                                                        "-----BEGIN CERTIFICATE-----\nnot base64\n"
                                                        "-----END CERTIFICATE-----\n");
  EXPECT_THROW(loadSslCertificates(file_system::Path(damaged)), error_handling::TracedError);
  const auto bundle = temporaryFile("good.pem", good);
  EXPECT_NO_THROW(loadSslCertificates(file_system::Path(bundle)));
  // Loaded once: a later call does not even look at its path.
  EXPECT_NO_THROW(loadSslCertificates(file_system::Path(std::string("/nonexistent/rootCA.pem"))));
  std::filesystem::remove(damaged);
  std::filesystem::remove(bundle);
}

TEST(NetworkInterfaceCheck, FollowsTheDefaultRoute) {
  constexpr const char* titles =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", true},
      {"eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},
      {"", false},
  };
  for (const auto& [routes, available] : cases) {
    const auto table = temporaryFile("route", std::string(titles) + routes);
    ::setenv("TAVREL_ROUTE_TABLE", table.c_str(), 1);
    EXPECT_EQ(available, checkIfNetworkInterfaceAvailable()) << routes;
    std::filesystem::remove(table);
  }
  ::unsetenv("TAVREL_ROUTE_TABLE");
}

}  // namespace
}  // namespace tavrel::http
