#pragma once
// RSA keys as PEM texts, RSA signatures over SHA-256 as Base64 texts, and the wiping of secret
// texts. Depot manifests and update manifests are checked with `verify`; the framed protocol
// carries its message key as an `RsaPrivateKey`. A key object exists only with a text that
// parses as such a key; the parsed OpenSSL key is never kept, and every key text is wiped
// before its memory goes back.
//
//   auto [privateKey, publicKey] = makeRsaKey(2048);
//   Signature signature = sign(manifestBytes, privateKey);
//   if (!verify(signature, publicKey, manifestBytes)) reject();
//
// Every failure is a `TracedError` whose text names the step and OpenSSL's pending errors.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

struct evp_pkey_st;

namespace tavrel::security {

struct OpenSslKeyDeleter {
  void operator()(evp_pkey_st* key) const;
};
// An RSA key parsed from its text; `EVP_PKEY` whose type is RSA.
using OpenSslRsaKey = std::unique_ptr<evp_pkey_st, OpenSslKeyDeleter>;

// Overwrites every character with a random non-zero value; the length stays.
void wipe(std::string& text);

// The PEM text of an RSA private key (generated keys are unencrypted PKCS#1).
class RsaPrivateKey {
public:
  explicit RsaPrivateKey(std::string pem);
  RsaPrivateKey(const RsaPrivateKey& other);
  RsaPrivateKey(RsaPrivateKey&& other) noexcept;
  RsaPrivateKey& operator=(RsaPrivateKey other) noexcept;
  ~RsaPrivateKey();

  const std::string& pem() const { return pem_; }
  OpenSslRsaKey rsa() const;

private:
  std::string pem_;
};

// The PEM text of an RSA public key in the X.509 SubjectPublicKeyInfo form.
class RsaPublicKey {
public:
  explicit RsaPublicKey(std::string pem);
  RsaPublicKey(const RsaPublicKey& other);
  RsaPublicKey(RsaPublicKey&& other) noexcept;
  RsaPublicKey& operator=(RsaPublicKey other) noexcept;
  ~RsaPublicKey();

  const std::string& pem() const { return pem_; }
  OpenSslRsaKey rsa() const;

private:
  std::string pem_;
};

// A new key pair of `bits` bits with the public exponent 65537: private key first.
std::pair<RsaPrivateKey, RsaPublicKey> makeRsaKey(unsigned bits);

namespace internals {
// The texts of OpenSSL's pending errors, separated by ", "; the queue is emptied.
std::string allOpenSslErrors();
}  // namespace internals

}  // namespace tavrel::security
