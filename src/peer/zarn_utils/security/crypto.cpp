#include "peer/zarn_utils/security/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace zarn_1_92_2::security {

namespace {

constexpr const char* kCurveName = "P-384";
constexpr std::size_t kCoordinateSize = 48;
constexpr std::uint8_t kUncompressedPoint = 0x04;

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* object) const { Free(object); }
};
using BigNum = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, Freer<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM, OSSL_PARAM_free>>;
using EcdsaSignature = std::unique_ptr<ECDSA_SIG, Freer<ECDSA_SIG, ECDSA_SIG_free>>;

// Memory that OpenSSL allocated for the caller.
struct OpenSslFree {
  void operator()(unsigned char* memory) const { OPENSSL_free(memory); }
};

// A key of P-384 from its encoded public point and, for a key pair, its scalar.
openssl::Key KeyFromData(const std::uint8_t* point, std::size_t pointSize, const BIGNUM* scalar) {
  ParamBuilder builder(OSSL_PARAM_BLD_new());
  if (!builder || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point, pointSize) != 1 ||
      (scalar != nullptr && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar) != 1)) {
    return nullptr;
  }
  Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, scalar != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                        params.get()) != 1) {
    return nullptr;
  }
  return openssl::Key(key);
}

bool IsKeyPair(const EVP_PKEY* key) {
  BIGNUM* scalar = nullptr;
  const bool has = key != nullptr && EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &scalar) == 1;
  BN_clear_free(scalar);
  return has;
}

bool RunCipher(const EVP_CIPHER* cipher, bool encrypt, const AesKey& key, const InitializationVector& iv,
               const std::uint8_t* data, std::int32_t length, std::uint8_t* output) {
  CipherContext context(EVP_CIPHER_CTX_new());
  int written = 0;
  int finished = 0;
  return context && length >= 0 &&
         EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) == 1 &&
         EVP_CipherUpdate(context.get(), output, &written, data, length) == 1 &&
         EVP_CipherFinal_ex(context.get(), output + written, &finished) == 1;
}

}  // namespace

bool GetRandomBytes(void* buffer, std::size_t length) {
  return length <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
         RAND_bytes(static_cast<unsigned char*>(buffer), static_cast<int>(length)) == 1;
}

namespace openssl {

void KeyDeleter::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

Key utils::LoadPublicKey(const PublicKey& bytes) {
  std::uint8_t point[1 + sizeof(PublicKey)];
  point[0] = kUncompressedPoint;
  std::copy(bytes.begin(), bytes.end(), point + 1);
  // Decoding the point checks that it lies on the curve.
  return KeyFromData(point, sizeof point, nullptr);
}

Key utils::LoadPrivateKey(const PrivateKey& bytes) {
  std::uint8_t point[1 + sizeof(PublicKey)];
  point[0] = kUncompressedPoint;
  std::copy(bytes.begin(), bytes.begin() + sizeof(PublicKey), point + 1);
  BigNum scalar(BN_bin2bn(bytes.data() + sizeof(PublicKey), kCoordinateSize, nullptr));
  if (!scalar) return nullptr;
  Key key = KeyFromData(point, sizeof point, scalar.get());
  BN_clear(scalar.get());
  if (!key) return nullptr;
  // A scalar that does not give the stored point would sign what its public key never verifies.
  KeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_pairwise_check(check.get()) != 1) return nullptr;
  return key;
}

Key utils::GeneratePrivateKey() {
  KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_group_name(context.get(), kCurveName) != 1 || EVP_PKEY_generate(context.get(), &key) != 1) {
    return nullptr;
  }
  return Key(key);
}

bool utils::StorePublicKey(const evp_pkey_st* key, PublicKey& bytes) {
  std::uint8_t point[1 + sizeof(PublicKey) + 1];
  std::size_t size = 0;
  if (key == nullptr ||
      EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &size) != 1 ||
      size != 1 + sizeof(PublicKey) || point[0] != kUncompressedPoint) {
    return false;
  }
  std::copy(point + 1, point + size, bytes.begin());
  return true;
}

bool utils::StorePrivateKey(const evp_pkey_st* key, PrivateKey& bytes) {
  BIGNUM* raw = nullptr;
  if (key == nullptr || EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &raw) != 1) return false;
  const std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_clear_free>> scalar(raw);
  PublicKey publicKey{};
  if (BN_num_bits(scalar.get()) > 384 ||
      !StoreBigNumPadded(scalar.get(), bytes.data() + sizeof(PublicKey), kCoordinateSize) ||
      !StorePublicKey(key, publicKey)) {
    return false;
  }
  std::copy(publicKey.begin(), publicKey.end(), bytes.begin());
  return true;
}

bool utils::StoreBigNumPadded(const bignum_st* number, std::uint8_t* buffer, std::size_t length) {
  if (number == nullptr || length > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      static_cast<std::size_t>(BN_num_bytes(number)) > length) {
    return false;
  }
  return BN_bn2binpad(number, buffer, static_cast<int>(length)) == static_cast<int>(length);
}

bool Aes256Cbc::SetEncryptionKey(const AesKey& key) {
  encryptionKey_ = key;
  return true;
}

bool Aes256Cbc::Encrypt(const std::uint8_t* data, std::int32_t length, const InitializationVector& iv,
                        std::uint8_t* output) {
  return RunCipher(EVP_aes_256_cbc(), true, encryptionKey_, iv, data, length, output);
}

bool Aes256Cbc::SetDecryptionKey(const AesKey& key) {
  decryptionKey_ = key;
  return true;
}

bool Aes256Cbc::Decrypt(const std::uint8_t* data, std::int32_t length, const InitializationVector& iv,
                        std::uint8_t* output) {
  if (length % 16 != 0) return false;
  return RunCipher(EVP_aes_256_cbc(), false, decryptionKey_, iv, data, length, output);
}

bool internals::OwnKeyPair::Generate() {
  Key key = utils::GeneratePrivateKey();
  if (!key) return false;
  key_ = std::move(key);
  return true;
}

bool internals::OwnKeyPair::Load(const PrivateKey& bytes) {
  Key key = utils::LoadPrivateKey(bytes);
  if (!key) return false;
  key_ = std::move(key);
  return true;
}

bool SharedSecretEcdhp384::SetPeerPubKey(const PublicKey& bytes) {
  Key key = utils::LoadPublicKey(bytes);
  if (!key) return false;
  peer_ = std::move(key);
  return true;
}

bool SharedSecretEcdhp384::GetSharedSecretHash(Hash<32>& hash) const {
  if (own_.Get() == nullptr || !peer_) return false;
  KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, own_.Get(), nullptr));
  std::uint8_t secret[kCoordinateSize];
  std::size_t size = sizeof secret;
  const bool derived = context && EVP_PKEY_derive_init(context.get()) == 1 &&
                       EVP_PKEY_derive_set_peer(context.get(), peer_.get()) == 1 &&
                       EVP_PKEY_derive(context.get(), secret, &size) == 1 && size == sizeof secret;
  Sha256 sha256;
  const bool hashed = derived && sha256.Update(secret, size) && sha256.Finish(hash);
  OPENSSL_cleanse(secret, sizeof secret);
  return hashed;
}

bool SignatureEcdsap384::GetSignedHash(const std::uint8_t* digest, std::size_t length, Signature& signature) const {
  if (!IsKeyPair(own_.Get())) return false;
  KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, own_.Get(), nullptr));
  std::size_t size = 0;
  if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
      EVP_PKEY_sign(context.get(), nullptr, &size, digest, length) != 1) {
    return false;
  }
  std::vector<std::uint8_t> der(size);
  if (EVP_PKEY_sign(context.get(), der.data(), &size, digest, length) != 1) return false;
  const std::uint8_t* cursor = der.data();
  EcdsaSignature parsed(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(size)));
  if (!parsed) return false;
  return utils::StoreBigNumPadded(ECDSA_SIG_get0_r(parsed.get()), signature.data(), kCoordinateSize) &&
         utils::StoreBigNumPadded(ECDSA_SIG_get0_s(parsed.get()), signature.data() + kCoordinateSize, kCoordinateSize);
}

bool SignatureEcdsap384::VerifySignature(const PublicKey& bytes, const std::uint8_t* digest, std::size_t length,
                                         const Signature& signature) const {
  Key key = utils::LoadPublicKey(bytes);
  BigNum r(BN_bin2bn(signature.data(), kCoordinateSize, nullptr));
  BigNum s(BN_bin2bn(signature.data() + kCoordinateSize, kCoordinateSize, nullptr));
  EcdsaSignature parsed(ECDSA_SIG_new());
  if (!key || !r || !s || !parsed || ECDSA_SIG_set0(parsed.get(), r.get(), s.get()) != 1) return false;
  // The signature owns both numbers now.
  r.release();
  s.release();
  unsigned char* der = nullptr;
  const int size = i2d_ECDSA_SIG(parsed.get(), &der);
  if (size <= 0) return false;
  const std::unique_ptr<unsigned char, OpenSslFree> derOwner(der);
  KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  return context && EVP_PKEY_verify_init(context.get()) == 1 &&
         EVP_PKEY_verify(context.get(), der, static_cast<std::size_t>(size), digest, length) == 1;
}

}  // namespace openssl

}  // namespace zarn_1_92_2::security
