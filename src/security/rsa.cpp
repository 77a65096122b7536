#include "security/rsa.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/buffer.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <random>

#include "error_handling/traced_error.h"
#include "fundamentals/random_seed.h"
#include "service_library/logger.h"

namespace tavrel::security {

using error_handling::TracedError;

void OpenSslKeyDeleter::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

void wipe(std::string& text) {
  std::random_device device("/dev/urandom");
  std::mt19937 engine(device());
  std::uniform_int_distribution<int> value(1, 127);
  for (char& character : text) character = static_cast<char>(value(engine));
}

namespace internals {

std::string allOpenSslErrors() {
  std::string result;
  std::array<char, 1024> buffer{};
  unsigned long code = ERR_get_error();
  do {
    ERR_error_string_n(code, buffer.data(), buffer.size());
    result += buffer.data();
    result += ", ";
    code = ERR_get_error();
  } while (code != 0);
  result.resize(result.size() - 2);
  return result;
}

}  // namespace internals

namespace {

enum class RsaKeyKind { Private, Public };

struct RsaBioDeleter {
  void operator()(BIO* bio) const {
    if (BIO_free(bio) != 1) service_library::Logger::Warning("Failed to free BIO key.");
  }
};
using RsaBio = std::unique_ptr<BIO, RsaBioDeleter>;

OpenSslRsaKey parseRsaKey(const std::string& pem, RsaKeyKind kind) {
  RsaBio bio(BIO_new_mem_buf(pem.c_str(), -1));
  if (!bio) throw TracedError("Failed to allocate memory for BIO object.");
  OpenSslRsaKey key(kind == RsaKeyKind::Private ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                                                : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  // Texts of other key types parse too; only RSA keys are keys here.
  if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
    ERR_clear_error();
    throw TracedError("Failed to read the key BIO into the RSA object.");
  }
  return key;
}

std::string pemText(evp_pkey_st* key, RsaKeyKind kind) {
  RsaBio bio(BIO_new(BIO_s_mem()));
  if (!bio) throw TracedError("Failed to create BIO object in extraction. " + internals::allOpenSslErrors());
  const int written = kind == RsaKeyKind::Private
                          ? PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                          : PEM_write_bio_PUBKEY(bio.get(), key);
  if (written != 1) throw TracedError("Failed to write PEM BIO object in extraction. " + internals::allOpenSslErrors());
  BUF_MEM* memory = nullptr;
  if (BIO_get_mem_ptr(bio.get(), &memory) != 1 || memory == nullptr)
    throw TracedError("Failed to get buffer memory pointer object in extraction. " + internals::allOpenSslErrors());
  if (memory->data == nullptr)
    throw TracedError("Failed to point to the PEM key in extraction. " + internals::allOpenSslErrors());
  std::string text(memory->data, memory->length);
  OPENSSL_cleanse(memory->data, memory->length);
  return text;
}

void seedOpenSslRandomPoolOnce() {
  static std::once_flag seeded;
  std::call_once(seeded, [] {
    std::mt19937_64 engine(fundamentals::drawRandomSeed());
    std::uniform_int_distribution<std::uint16_t> byte(0, 255);
    std::array<unsigned char, 128> bytes{};
    for (auto& value : bytes) value = static_cast<unsigned char>(byte(engine));
    RAND_seed(bytes.data(), static_cast<int>(bytes.size()));
  });
}

struct RsaGenerationContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct RsaBigNumberDeleter {
  void operator()(BIGNUM* number) const { BN_free(number); }
};

}  // namespace

RsaPrivateKey::RsaPrivateKey(std::string pem) : pem_(std::move(pem)) { parseRsaKey(pem_, RsaKeyKind::Private); }
RsaPrivateKey::RsaPrivateKey(const RsaPrivateKey& other) = default;
RsaPrivateKey::RsaPrivateKey(RsaPrivateKey&& other) noexcept : pem_(std::move(other.pem_)) {}
RsaPrivateKey& RsaPrivateKey::operator=(RsaPrivateKey other) noexcept {
  wipe(pem_);
  pem_.swap(other.pem_);
  return *this;
}
RsaPrivateKey::~RsaPrivateKey() { wipe(pem_); }
OpenSslRsaKey RsaPrivateKey::rsa() const { return parseRsaKey(pem_, RsaKeyKind::Private); }

RsaPublicKey::RsaPublicKey(std::string pem) : pem_(std::move(pem)) { parseRsaKey(pem_, RsaKeyKind::Public); }
RsaPublicKey::RsaPublicKey(const RsaPublicKey& other) = default;
RsaPublicKey::RsaPublicKey(RsaPublicKey&& other) noexcept : pem_(std::move(other.pem_)) {}
RsaPublicKey& RsaPublicKey::operator=(RsaPublicKey other) noexcept {
  wipe(pem_);
  pem_.swap(other.pem_);
  return *this;
}
RsaPublicKey::~RsaPublicKey() { wipe(pem_); }
OpenSslRsaKey RsaPublicKey::rsa() const { return parseRsaKey(pem_, RsaKeyKind::Public); }

std::pair<RsaPrivateKey, RsaPublicKey> makeRsaKey(unsigned bits) {
  seedOpenSslRandomPoolOnce();
  std::unique_ptr<BIGNUM, RsaBigNumberDeleter> exponent(BN_new());
  if (!exponent) throw TracedError("Failed to create big number object. " + internals::allOpenSslErrors());
  if (const int result = BN_set_word(exponent.get(), RSA_F4); result != 1)
    throw TracedError("Failed to set the big number word, result " + std::to_string(result) + ".");
  std::unique_ptr<EVP_PKEY_CTX, RsaGenerationContextDeleter> context(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  if (!context) throw TracedError("Failed to create RSA object. " + internals::allOpenSslErrors());
  EVP_PKEY* generated = nullptr;
  int result = EVP_PKEY_keygen_init(context.get());
  if (result == 1) result = EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), static_cast<int>(bits));
  if (result == 1) result = EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), exponent.get());
  if (result == 1) result = EVP_PKEY_keygen(context.get(), &generated);
  OpenSslRsaKey key(generated);
  if (result != 1)
    throw TracedError("Failed to generate RSA keys, result " + std::to_string(result) + ", " +
                      internals::allOpenSslErrors());
  std::string privatePem = pemText(key.get(), RsaKeyKind::Private);
  std::string publicPem = pemText(key.get(), RsaKeyKind::Public);
  std::pair<RsaPrivateKey, RsaPublicKey> pair{RsaPrivateKey(privatePem), RsaPublicKey(publicPem)};
  wipe(privatePem);
  wipe(publicPem);
  return pair;
}

}  // namespace tavrel::security
