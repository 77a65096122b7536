#pragma once
// A certificate authority made at test time, and a server certificate it signed for the
// loopback interface (127.0.0.1 and "localhost"), so that HTTPS tests need no file from the
// source tree and trust nothing but this authority.
//
//   const auto& authority = test_support::TestCertificateAuthority::instance();
//   curl_easy_setopt(curl, CURLOPT_CAINFO, authority.caCertificateFile().c_str());
//
// The files live below the test process's temporary root; the keys are P-256 keys, the
// certificates are valid from a day before the test to a day after.

#include <filesystem>

namespace tavrel::test_support {

class TestCertificateAuthority {
public:
  // Made on first use, once per test process.
  static const TestCertificateAuthority& instance();

  // PEM files.
  const std::filesystem::path& caCertificateFile() const { return caCertificate_; }
  const std::filesystem::path& serverCertificateFile() const { return serverCertificate_; }
  const std::filesystem::path& serverKeyFile() const { return serverKey_; }

private:
  TestCertificateAuthority();

  std::filesystem::path caCertificate_;
  std::filesystem::path serverCertificate_;
  std::filesystem::path serverKey_;
};

}  // namespace tavrel::test_support
