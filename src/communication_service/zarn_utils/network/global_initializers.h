#pragma once
// Process-wide reference counts on the initialisation of libcurl and of OpenSSL. Every HTTP
// client takes a reference on libcurl and every TLS socket one on OpenSSL; the library is set
// up with the first reference and cleaned up when the last one is given back.
//
//   zarn::CurlGlobalInitializer::AddRef();   // throws RuntimeError when libcurl refuses
//   ...
//   zarn::CurlGlobalInitializer::DelRef();

#include <string>

namespace zarn {

class CurlGlobalInitializer {
public:
  static void AddRef();
  static void DelRef();
};

class SSLGlobalInitializer {
public:
  static void AddRef();
  static void DelRef();
  static std::string GetOpenSSLVersion();
  static void CleanupThread() {}
};

}  // namespace zarn
