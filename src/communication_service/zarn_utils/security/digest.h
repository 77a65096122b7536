#pragma once
// Incremental MD5, SHA-1 and SHA-256 digests over OpenSSL.
//
//   zarn::security::openssl::Md5 md5;
//   md5.Update(data.data(), data.size());
//   zarn::security::Hash<16> hash;
//   if (md5.Finish(hash)) log(hash.ToString());   // 32 lower-case hexadecimal digits
//
// A digest object makes one digest; after `Finish` it is discarded. OpenSSL failures are
// reported as false.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "communication_service/zarn_utils/encoding/zarn_hex.h"

struct evp_md_ctx_st;
struct evp_md_st;

namespace zarn::security {

template <std::size_t N>
struct Hash {
  std::array<std::uint8_t, N> bytes{};
  std::string ToString() const { return ZarnHex::Hex(bytes.data(), bytes.size()); }
  bool operator==(const Hash&) const = default;
};

class IMd5 {
public:
  virtual ~IMd5() = default;
  virtual bool Update(const void* data, std::size_t length) = 0;
  virtual bool Finish(Hash<16>& hash) = 0;
};

class ISha256 {
public:
  virtual ~ISha256() = default;
  virtual bool Update(const void* data, std::size_t length) = 0;
  virtual bool Finish(Hash<32>& hash) = 0;
};

namespace openssl {

namespace internals {
// One OpenSSL digest context of one algorithm.
class DigestContext {
public:
  explicit DigestContext(const evp_md_st* algorithm);
  ~DigestContext();
  DigestContext(const DigestContext&) = delete;
  DigestContext& operator=(const DigestContext&) = delete;
  bool Update(const void* data, std::size_t length);
  bool Finish(std::uint8_t* output, std::size_t size);

private:
  evp_md_ctx_st* context_;
  bool started_;
};
}  // namespace internals

class Md5 : public IMd5 {
public:
  Md5();
  bool Update(const void* data, std::size_t length) override { return context_.Update(data, length); }
  bool Finish(Hash<16>& hash) override { return context_.Finish(hash.bytes.data(), hash.bytes.size()); }

private:
  internals::DigestContext context_;
};

// Only where a protocol fixes it (the WebSocket accept key); never for integrity.
class Sha1 {
public:
  Sha1();
  bool Update(const void* data, std::size_t length) { return context_.Update(data, length); }
  bool Finish(Hash<20>& hash) { return context_.Finish(hash.bytes.data(), hash.bytes.size()); }

private:
  internals::DigestContext context_;
};

class Sha256 : public ISha256 {
public:
  Sha256();
  bool Update(const void* data, std::size_t length) override { return context_.Update(data, length); }
  bool Finish(Hash<32>& hash) override { return context_.Finish(hash.bytes.data(), hash.bytes.size()); }

private:
  internals::DigestContext context_;
};

}  // namespace openssl

}  // namespace zarn::security
