#pragma once
// The form in which a product's client secret rests in the column `clientSecret` of
// `ProductAuthorizations`: encrypted with the key that the platform's credential store keeps for
// the client's stored credentials. A value written before protection existed is read unchanged.
//
//   const std::string stored = protectClientSecret(secret);     // bind this
//   const std::string secret = readClientSecret(stored);        // what the backend wants

#include <string>

namespace tavrel::product_storage {

// Throws `TracedError` when the credential store or the cipher fails.
std::string protectClientSecret(const std::string& secret);
// Throws `TracedError` when a protected value cannot be decrypted.
std::string readClientSecret(const std::string& stored);

}  // namespace tavrel::product_storage
