#pragma once
// The cryptographic toolkit of the peer library over OpenSSL: digests (the communication
// service's MD5 and SHA-256), strong random bytes, AES-256-CBC, and ECDH key agreement and
// ECDSA signatures on NIST P-384 in the byte layouts that peers exchange:
//   public key   96 bytes: X ‖ Y of the point (SEC 1 uncompressed, without its 0x04)
//   private key 144 bytes: the public key ‖ the scalar, left-padded to 48 bytes
//   signature    96 bytes: r ‖ s, each left-padded to 48 bytes
//
//   zarn_1_92_2::security::openssl::SharedSecretEcdhp384 mine;
//   mine.GeneratePrivKey();
//   zarn_1_92_2::security::PublicKey offer;
//   mine.GetPubKey(offer);                 // sent to the other peer
//   mine.SetPeerPubKey(theirs);
//   zarn_1_92_2::security::Hash<32> secret;
//   mine.GetSharedSecretHash(secret);      // SHA-256 of the shared X coordinate
//
// Every operation reports failure with false (or an empty key) and never throws. Objects are
// used by one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "communication_service/zarn_utils/security/digest.h"

struct bignum_st;
struct evp_pkey_st;

namespace zarn_1_92_2::security {

using zarn::security::Hash;
using zarn::security::IMd5;
using zarn::security::ISha256;

using PublicKey = std::array<std::uint8_t, 96>;
using PrivateKey = std::array<std::uint8_t, 144>;
using Signature = std::array<std::uint8_t, 96>;
using AesKey = std::array<std::uint8_t, 32>;
using InitializationVector = std::array<std::uint8_t, 16>;

// OpenSSL's generator; false when it cannot give strong bytes.
bool GetRandomBytes(void* buffer, std::size_t length);

class IAes256Cbc {
public:
  virtual ~IAes256Cbc() = default;
  virtual bool SetEncryptionKey(const AesKey& key) = 0;
  // PKCS#7-padded: `output` takes length rounded down to 16, plus 16 bytes.
  virtual bool Encrypt(const std::uint8_t* data, std::int32_t length, const InitializationVector& iv,
                       std::uint8_t* output) = 0;
  virtual bool SetDecryptionKey(const AesKey& key) = 0;
  // `output` takes up to `length` bytes; false for a length that is not a multiple of 16 or bad padding.
  virtual bool Decrypt(const std::uint8_t* data, std::int32_t length, const InitializationVector& iv,
                       std::uint8_t* output) = 0;
};

class ISharedSecretEcdhp384 {
public:
  virtual ~ISharedSecretEcdhp384() = default;
  virtual bool GeneratePrivKey() = 0;
  virtual bool SetPrivKey(const PrivateKey& key) = 0;
  virtual bool GetPrivKey(PrivateKey& key) const = 0;
  virtual bool GetPubKey(PublicKey& key) const = 0;
  virtual bool SetPeerPubKey(const PublicKey& key) = 0;
  virtual bool GetSharedSecretHash(Hash<32>& hash) const = 0;
};

class ISignatureEcdsap384 {
public:
  virtual ~ISignatureEcdsap384() = default;
  virtual bool GeneratePrivKey() = 0;
  virtual bool SetPrivKey(const PrivateKey& key) = 0;
  virtual bool GetPrivKey(PrivateKey& key) const = 0;
  virtual bool GetPubKey(PublicKey& key) const = 0;
  // Signs `digest` as it is: the caller hashes first.
  virtual bool GetSignedHash(const std::uint8_t* digest, std::size_t length, Signature& signature) const = 0;
  // With the public key given, not the object's own.
  virtual bool VerifySignature(const PublicKey& key, const std::uint8_t* digest, std::size_t length,
                               const Signature& signature) const = 0;
};

namespace openssl {

using zarn::security::openssl::Md5;
using zarn::security::openssl::Sha256;

struct KeyDeleter {
  void operator()(evp_pkey_st* key) const;
};
// A P-384 key pair, or a public key alone; empty when a key utility failed.
using Key = std::unique_ptr<evp_pkey_st, KeyDeleter>;

namespace utils {
// None when the bytes are not a point of P-384.
Key LoadPublicKey(const PublicKey& bytes);
// None when the point is not on the curve or the scalar does not belong to it.
Key LoadPrivateKey(const PrivateKey& bytes);
Key GeneratePrivateKey();
bool StorePublicKey(const evp_pkey_st* key, PublicKey& bytes);
bool StorePrivateKey(const evp_pkey_st* key, PrivateKey& bytes);
// Big-endian and right-aligned in `length` bytes; false when the number needs more.
bool StoreBigNumPadded(const bignum_st* number, std::uint8_t* buffer, std::size_t length);
}  // namespace utils

namespace internals {
// The own key pair of an agreement or a signature object; a failed load keeps the earlier key.
class OwnKeyPair {
public:
  bool Generate();
  bool Load(const PrivateKey& bytes);
  bool Store(PrivateKey& bytes) const { return utils::StorePrivateKey(key_.get(), bytes); }
  bool StorePublic(PublicKey& bytes) const { return utils::StorePublicKey(key_.get(), bytes); }
  evp_pkey_st* Get() const { return key_.get(); }

private:
  Key key_;
};
}  // namespace internals

// No cipher state lives between calls.
class Aes256Cbc : public IAes256Cbc {
public:
  bool SetEncryptionKey(const AesKey& key) override;
  bool Encrypt(const std::uint8_t* data, std::int32_t length, const InitializationVector& iv,
               std::uint8_t* output) override;
  bool SetDecryptionKey(const AesKey& key) override;
  bool Decrypt(const std::uint8_t* data, std::int32_t length, const InitializationVector& iv,
               std::uint8_t* output) override;

private:
  AesKey encryptionKey_{};
  AesKey decryptionKey_{};
};

// A failed load leaves the earlier key in place.
class SharedSecretEcdhp384 : public ISharedSecretEcdhp384 {
public:
  bool GeneratePrivKey() override { return own_.Generate(); }
  bool SetPrivKey(const PrivateKey& key) override { return own_.Load(key); }
  bool GetPrivKey(PrivateKey& key) const override { return own_.Store(key); }
  bool GetPubKey(PublicKey& key) const override { return own_.StorePublic(key); }
  bool SetPeerPubKey(const PublicKey& key) override;
  bool GetSharedSecretHash(Hash<32>& hash) const override;

private:
  internals::OwnKeyPair own_;
  Key peer_;
};

class SignatureEcdsap384 : public ISignatureEcdsap384 {
public:
  bool GeneratePrivKey() override { return own_.Generate(); }
  bool SetPrivKey(const PrivateKey& key) override { return own_.Load(key); }
  bool GetPrivKey(PrivateKey& key) const override { return own_.Store(key); }
  bool GetPubKey(PublicKey& key) const override { return own_.StorePublic(key); }
  bool GetSignedHash(const std::uint8_t* digest, std::size_t length, Signature& signature) const override;
  bool VerifySignature(const PublicKey& key, const std::uint8_t* digest, std::size_t length,
                       const Signature& signature) const override;

private:
  internals::OwnKeyPair own_;
};

}  // namespace openssl

}  // namespace zarn_1_92_2::security
