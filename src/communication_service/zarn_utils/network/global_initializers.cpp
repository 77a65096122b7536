#include "communication_service/zarn_utils/network/global_initializers.h"

#include <curl/curl.h>
#include <openssl/conf.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <cstring>
#include <mutex>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/memory/zarn_allocator.h"

namespace zarn {

namespace {

constexpr const char* kCurlMemoryTag = "curl";

std::mutex curlMutex;
std::uint32_t curlReferences = 0;
std::mutex sslMutex;
std::uint32_t sslReferences = 0;

void* CurlMalloc(std::size_t size) { return memory::TaggedMalloc(size, kCurlMemoryTag); }

void CurlFree(void* pointer) { memory::zarnFree(pointer); }

void* CurlRealloc(void* pointer, std::size_t size) { return memory::TaggedRealloc(pointer, size, kCurlMemoryTag); }

char* CurlStrdup(const char* text) {
  const std::size_t length = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(CurlMalloc(length));
  if (copy != nullptr) std::memcpy(copy, text, length);
  return copy;
}

void* CurlCalloc(std::size_t count, std::size_t size) { return memory::TaggedCalloc(count, size, kCurlMemoryTag); }

}  // namespace

void CurlGlobalInitializer::AddRef() {
  std::lock_guard<std::mutex> lock(curlMutex);
  if (curlReferences == 0 &&
      curl_global_init_mem(CURL_GLOBAL_ALL, CurlMalloc, CurlFree, CurlRealloc, CurlStrdup, CurlCalloc) != CURLE_OK) {
    throw RuntimeError("CURL global initialization failed");
  }
  ++curlReferences;
}

void CurlGlobalInitializer::DelRef() {
  std::lock_guard<std::mutex> lock(curlMutex);
  if (curlReferences == 0) return;
  if (--curlReferences == 0) curl_global_cleanup();
}

void SSLGlobalInitializer::AddRef() {
  std::lock_guard<std::mutex> lock(sslMutex);
  if (sslReferences == 0) {
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_ATEXIT, nullptr);
    if (OPENSSL_init_ssl(0, nullptr) != 1) throw RuntimeError("Failed to initialize cryptographic library");
  }
  ++sslReferences;
}

// OpenSSL cannot be initialised again once cleaned up within one process, so the last
// reference unloads the configuration modules only; the library's own exit handling stays off
// and the operating system reclaims the rest.
void SSLGlobalInitializer::DelRef() {
  std::lock_guard<std::mutex> lock(sslMutex);
  if (sslReferences == 0) return;
  if (--sslReferences == 0) CONF_modules_unload(1);
}

std::string SSLGlobalInitializer::GetOpenSSLVersion() { return OpenSSL_version(OPENSSL_VERSION); }

}  // namespace zarn
