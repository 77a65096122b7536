#include "security/signature.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <memory>
#include <ostream>
#include <regex>

#include "error_handling/traced_error.h"
#include "security/rsa.h"

namespace tavrel::security {

using error_handling::TracedError;

namespace {

struct SignatureBioDeleter {
  void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using SignatureBio = std::unique_ptr<BIO, SignatureBioDeleter>;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

std::string withOpenSslErrors(const std::string& prefix, int result, const std::string& suffix) {
  return prefix + std::to_string(result) + ", " + internals::allOpenSslErrors() + suffix;
}

std::string encodeBase64(const std::vector<unsigned char>& bytes) {
  if (bytes.empty()) throw TracedError("The length of a byte buffer cannot be zero for base-64 encoding.");
  BIO* base64 = BIO_new(BIO_f_base64());
  if (base64 == nullptr) throw TracedError("Failed to create the Base-64 encoding object.");
  SignatureBio chain(base64);
  BIO* memory = BIO_new(BIO_s_mem());
  if (memory == nullptr) throw TracedError("Failed to create the BIO encoding object.");
  if (BIO_push(base64, memory) == nullptr) {
    BIO_free(memory);
    throw TracedError("Failed to create the appended BIO encoding object.");
  }
  if (const int written = BIO_write(base64, bytes.data(), static_cast<int>(bytes.size())); written <= 0)
    throw TracedError(withOpenSslErrors("Failed to write to BIO for Base-64 encoding, ", written, "."));
  if (const int flushed = BIO_flush(base64); flushed != 1)
    throw TracedError(withOpenSslErrors("Failed to flush the BIO for Base-64 encoding, ", flushed, "."));
  BUF_MEM* buffer = nullptr;
  if (BIO_get_mem_ptr(memory, &buffer) != 1 || buffer == nullptr)
    throw TracedError("Failed to place the underlying BUF_MEM structure into the buffer.");
  return std::string(buffer->data, buffer->length);
}

}  // namespace

Signature::Signature(std::string base64) : encoded_(std::move(base64)) {
  static const std::regex pattern(R"(^[A-Za-z0-9+\/\-\n\\]{2,}={0,2}\n?$)");
  if (!std::regex_match(encoded_, pattern))
    throw TracedError("The supplied message '" + encoded_ + "' contains non-Base-64 encoded characters.");
}

Signature::Signature(const std::vector<unsigned char>& bytes) : encoded_(encodeBase64(bytes)) {}

std::vector<unsigned char> Signature::decoded() const {
  BIO* memory = BIO_new_mem_buf(encoded_.data(), static_cast<int>(encoded_.size()));
  if (memory == nullptr) throw TracedError("Failed to allocate for decoded Base-64 object.");
  BIO* base64 = BIO_new(BIO_f_base64());
  if (base64 == nullptr) {
    BIO_free(memory);
    throw TracedError("Failed to create the BIO decoding object.");
  }
  SignatureBio chain(base64);
  if (BIO_push(base64, memory) == nullptr) {
    BIO_free(memory);
    throw TracedError("Failed to create the appended BIO decoding object.");
  }
  std::vector<unsigned char> bytes(encoded_.size());
  const int read = BIO_read(base64, bytes.data(), static_cast<int>(bytes.size()));
  if (read <= 0)
    throw TracedError(withOpenSslErrors("Failed to read BIO data from Base-64 encoded message, ", read, "."));
  bytes.resize(static_cast<std::size_t>(read));
  return bytes;
}

std::ostream& operator<<(std::ostream& stream, const Signature& signature) { return stream << signature.encoded(); }

Signature sign(const std::string& data, const RsaPrivateKey& key) {
  DigestContext context(EVP_MD_CTX_new());
  if (!context) throw TracedError("Failed to create the signing digest object.");
  const OpenSslRsaKey openSslKey = key.rsa();
  if (const int result = EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, openSslKey.get());
      result != 1)
    throw TracedError(
        withOpenSslErrors("Failed to initialise the signing digest object, initialisation result ", result, "."));
  if (const int result = EVP_DigestUpdate(context.get(), data.data(), data.size()); result != 1)
    throw TracedError(withOpenSslErrors("Failed to update the signing digest object, update result ", result, "."));
  std::size_t size = 0;
  if (const int result = EVP_DigestSignFinal(context.get(), nullptr, &size); result != 1)
    throw TracedError(withOpenSslErrors(
        "Failed to get the message size for the signing digest object, signature size result ", result, "."));
  std::vector<unsigned char> bytes(size);
  if (const int result = EVP_DigestSignFinal(context.get(), bytes.data(), &size); result != 1)
    throw TracedError(
        withOpenSslErrors("Failed to finalize the signing digest object, signature status result ", result, "."));
  bytes.resize(size);
  return Signature(bytes);
}

bool verify(const Signature& signature, const RsaPublicKey& key, const std::string& data) {
  DigestContext context(EVP_MD_CTX_new());
  if (!context) throw TracedError("Failed to create verification context object.");
  const OpenSslRsaKey openSslKey = key.rsa();
  if (const int result = EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, openSslKey.get());
      result != 1)
    throw TracedError(withOpenSslErrors("Failed to initialise verification digest object, result ", result, "."));
  if (const int result = EVP_DigestUpdate(context.get(), data.data(), data.size()); result != 1)
    throw TracedError(withOpenSslErrors("Failed to add text to verification digest object, result ", result, "."));
  const std::vector<unsigned char> bytes = signature.decoded();
  const int status = EVP_DigestVerifyFinal(context.get(), bytes.data(), bytes.size());
  if (status == 1) return true;
  if (status == 0) return false;
  // A signature of the wrong length is a mismatch too, not a failure of the check.
  if (bytes.size() != static_cast<std::size_t>(EVP_PKEY_get_size(openSslKey.get()))) {
    internals::allOpenSslErrors();
    return false;
  }
  throw TracedError(withOpenSslErrors("Failed to verify signature, authentication status ", status, "."));
}

}  // namespace tavrel::security
