#pragma once
// `Signature`: the Base64 text of an RSA signature (standard alphabet, "=" padding, a line
// break after every 64 characters and after the last line), with `sign` and `verify` over
// SHA-256 and PKCS#1 v1.5 padding.
//
//   Signature signature = sign(data, privateKey);
//   send(signature.encoded());
//   ...
//   bool valid = verify(Signature(receivedText), publicKey, data);   // text checked on construction

#include <iosfwd>
#include <string>
#include <vector>

namespace tavrel::security {

class RsaPrivateKey;
class RsaPublicKey;

class Signature {
public:
  // Throws when the text is not Base64.
  explicit Signature(std::string base64);
  // Encodes the signature's bytes; throws when there are none.
  explicit Signature(const std::vector<unsigned char>& bytes);

  const std::string& encoded() const { return encoded_; }
  std::vector<unsigned char> decoded() const;

  bool operator==(const Signature& other) const { return encoded_ == other.encoded_; }

private:
  std::string encoded_;
};

std::ostream& operator<<(std::ostream& stream, const Signature& signature);

Signature sign(const std::string& data, const RsaPrivateKey& key);
// False when the signature does not match the data; throws when the check itself fails.
bool verify(const Signature& signature, const RsaPublicKey& key, const std::string& data);

}  // namespace tavrel::security
