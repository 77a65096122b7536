#include "product_storage/product_authorization_secret.h"

#include "sql_fundamentals/key_value_entity.h"

namespace tavrel::product_storage {

namespace {

// Bound into each protected value, so that a secret cannot pass for another kind of credential.
constexpr const char* clientSecretContext = "ProductAuthorizations.clientSecret";

}  // namespace

std::string protectClientSecret(const std::string& secret) {
  return sql_fundamentals::key_value_storage::internals::protectCredentialsValue(clientSecretContext, secret);
}

std::string readClientSecret(const std::string& stored) {
  return sql_fundamentals::key_value_storage::internals::unprotectCredentialsValue(clientSecretContext, stored);
}

}  // namespace tavrel::product_storage
