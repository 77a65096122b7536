#include "communication_service/zarn_utils/security/digest.h"

#include <openssl/evp.h>

namespace zarn::security::openssl {

internals::DigestContext::DigestContext(const EVP_MD* algorithm)
    : context_(EVP_MD_CTX_new()),
      started_(context_ != nullptr && EVP_DigestInit_ex(context_, algorithm, nullptr) == 1) {}

internals::DigestContext::~DigestContext() { EVP_MD_CTX_free(context_); }

bool internals::DigestContext::Update(const void* data, std::size_t length) {
  return started_ && EVP_DigestUpdate(context_, data, length) == 1;
}

bool internals::DigestContext::Finish(std::uint8_t* output, std::size_t size) {
  unsigned int written = 0;
  if (!started_ || static_cast<std::size_t>(EVP_MD_CTX_get_size(context_)) != size) return false;
  return EVP_DigestFinal_ex(context_, output, &written) == 1 && written == size;
}

Md5::Md5() : context_(EVP_md5()) {}

Sha1::Sha1() : context_(EVP_sha1()) {}

Sha256::Sha256() : context_(EVP_sha256()) {}

}  // namespace zarn::security::openssl
