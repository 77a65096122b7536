#include "sql_fundamentals/key_value_entity.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <mutex>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Row.h>
#include <Poco/Data/Statement.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "platform/keychain/keychain.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::sql_fundamentals::key_value_storage::internals {

struct KeyValueStorageTable {
  static constexpr bool protectsValues = false;
  static constexpr const char* retrieveSql = "SELECT value FROM KeyValueStorage WHERE key = ?;";
  static constexpr const char* updateSql = "UPDATE KeyValueStorage SET value = :value WHERE key = :key;";
  static constexpr const char* insertSql = "INSERT INTO KeyValueStorage(key, value) VALUES(:key, :value);";
  static constexpr const char* removeSql = "DELETE FROM KeyValueStorage WHERE key=:key;";
  static constexpr const char* existsSql = "SELECT COUNT(key) FROM KeyValueStorage WHERE key = ?;";
};

struct CredentialsKeyValueStorageTable {
  static constexpr bool protectsValues = true;
  static constexpr const char* retrieveSql = "SELECT value FROM CredentialsKeyValueStorage WHERE key = ?;";
  static constexpr const char* updateSql = "UPDATE CredentialsKeyValueStorage SET value = :value WHERE key = :key;";
  static constexpr const char* insertSql = "INSERT INTO CredentialsKeyValueStorage(key, value) VALUES(:key, :value);";
  static constexpr const char* removeSql = "DELETE FROM CredentialsKeyValueStorage WHERE key=:key;";
  static constexpr const char* existsSql = "SELECT COUNT(key) FROM CredentialsKeyValueStorage WHERE key = ?;";
};

namespace {

using error_handling::TracedError;
using namespace Poco::Data::Keywords;

// The protection key's entry in the credential store.
constexpr const char* protectionKeyService = "com.zarn.tavrel.storage-protection";
constexpr const char* protectionKeyAccount = "key-value-storage-credentials";
constexpr std::string_view protectedMarker = "tavrel-protected:1:";
constexpr std::size_t keySize = 32;
constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;

std::string keychainFailure(const std::error_code& error) {
  return fmt::format("The key that protects stored credentials is not available: {}", error.message());
}

// Created on first use. `addGenericPassword` refuses to replace an entry, so two processes
// creating the key at once end up using the one that was stored first.
std::string protectionKey() {
  std::error_code error;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (auto key = platform::keychain::findGenericPassword(protectionKeyService, protectionKeyAccount, error)) {
      if (key->size() != keySize) throw TracedError("The key that protects stored credentials is damaged.");
      return *key;
    }
    if (error) throw TracedError(keychainFailure(error));
    std::string key(keySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1) {
      throw TracedError("Unable to create the key that protects stored credentials.");
    }
    if (platform::keychain::addGenericPassword(protectionKeyService, protectionKeyAccount, key, error)) return key;
    if (error != std::errc::file_exists) throw TracedError(keychainFailure(error));
  }
  throw TracedError("The key that protects stored credentials is not available.");
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context) throw TracedError("Unable to set up the cipher of stored credentials.");
  return context;
}

const unsigned char* bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

unsigned char* bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

bool isProtectedCredentialsValue(const std::string& stored) { return stored.starts_with(protectedMarker); }

std::string protectCredentialsValue(const std::string& key, const std::string& value) {
  const std::string secret = protectionKey();
  std::string nonce(nonceSize, '\0');
  if (RAND_bytes(bytes(nonce), static_cast<int>(nonce.size())) != 1) {
    throw TracedError("Unable to protect a credentials value.");
  }
  auto context = newContext();
  std::string cipherText(value.size(), '\0');
  std::string tag(tagSize, '\0');
  int length = 0;
  // The entry's key is authenticated too, so a value moved under another key does not decrypt.
  const bool sealed =
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonceSize), nullptr) == 1 &&
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(secret), bytes(nonce)) == 1 &&
      EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(key), static_cast<int>(key.size())) == 1 &&
      EVP_EncryptUpdate(context.get(), bytes(cipherText), &length, bytes(value), static_cast<int>(value.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), bytes(cipherText) + length, &length) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagSize), tag.data()) == 1;
  if (!sealed) throw TracedError("Unable to protect a credentials value.");
  return std::string(protectedMarker) + fundamentals::string_algorithms::toBase64(nonce + cipherText + tag);
}

std::string unprotectCredentialsValue(const std::string& key, const std::string& stored) {
  if (!isProtectedCredentialsValue(stored)) return stored;
  const auto failure = [&key] {
    return TracedError(fmt::format("Unable to read the protected credentials value of key '{}'.", key));
  };
  std::string sealed;
  try {
    sealed = fundamentals::string_algorithms::fromBase64(stored.substr(protectedMarker.size()));
  } catch (const std::exception&) {
    throw failure();
  }
  if (sealed.size() < nonceSize + tagSize) throw failure();
  const std::string secret = protectionKey();
  const std::string nonce = sealed.substr(0, nonceSize);
  std::string tag = sealed.substr(sealed.size() - tagSize);
  const std::string cipherText = sealed.substr(nonceSize, sealed.size() - nonceSize - tagSize);
  std::string value(cipherText.size(), '\0');
  auto context = newContext();
  int length = 0;
  const bool opened =
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonceSize), nullptr) == 1 &&
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(secret), bytes(nonce)) == 1 &&
      EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(key), static_cast<int>(key.size())) == 1 &&
      EVP_DecryptUpdate(context.get(), bytes(value), &length, bytes(cipherText), static_cast<int>(cipherText.size())) ==
          1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagSize), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(context.get(), bytes(value) + length, &length) == 1;
  if (!opened) throw failure();
  return value;
}

template <typename Table>
std::pair<DatabaseOperationResult, std::string> BasicKeyValueEntity<Table>::retrieve(DatabaseSession& session) {
  if (key_.empty()) return {DatabaseOperationResult::InvalidData, "Cannot retrieve value under empty key."};
  const auto keyBlob = toBlob(key_);
  ReadStatement statement(session);
  statement >> Table::retrieveSql, bind(keyBlob), now;
  const auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity, fmt::format("Could not find key '{}' in the database", key_)};
  }
  const auto stored = records.value(0, 0);
  value_ = stored.isEmpty() ? std::string() : stored.convert<std::string>();
  if constexpr (Table::protectsValues) value_ = unprotectCredentialsValue(key_, value_);
  return {DatabaseOperationResult::Retrieved, ""};
}

template <typename Table>
std::pair<DatabaseOperationResult, std::string> BasicKeyValueEntity<Table>::store(DatabaseSession& session) const {
  if (key_.empty()) {
    const std::string shown = Table::protectsValues ? fundamentals::string_algorithms::obfuscate(value_) : value_;
    return {DatabaseOperationResult::InvalidData, fmt::format("Cannot store value '{}' under empty key.", shown)};
  }
  if (value_.empty()) {
    return {DatabaseOperationResult::InvalidData, fmt::format("Cannot store an empty value (key: '{}').", key_)};
  }
  const auto keyBlob = toBlob(key_);
  const auto valueBlob = toBlob(Table::protectsValues ? protectCredentialsValue(key_, value_) : value_);
  if (exists(session)) {
    WriteStatement(session) << Table::updateSql, bind(valueBlob), bind(keyBlob), now;
    return {DatabaseOperationResult::Updated, ""};
  }
  WriteStatement(session) << Table::insertSql, bind(keyBlob), bind(valueBlob), now;
  return {DatabaseOperationResult::Inserted, ""};
}

template <typename Table>
void BasicKeyValueEntity<Table>::remove(DatabaseSession& session) const {
  if (!exists(session)) throw GeneralDatabaseError("Trying to remove non existing key.");
  const auto keyBlob = toBlob(key_);
  WriteStatement(session) << Table::removeSql, bind(keyBlob), now;
}

template <typename Table>
bool BasicKeyValueEntity<Table>::exists(DatabaseSession& session) const {
  const auto keyBlob = toBlob(key_);
  std::uint64_t count = 0;
  ReadStatement(session) >> Table::existsSql, bind(keyBlob), into(count), now;
  return count != 0;
}

template class BasicKeyValueEntity<KeyValueStorageTable>;
template class BasicKeyValueEntity<CredentialsKeyValueStorageTable>;

}  // namespace tavrel::sql_fundamentals::key_value_storage::internals

namespace tavrel::sql_fundamentals {

using key_value_storage::internals::CredentialsKeyValueEntity;
using key_value_storage::internals::KeyValueEntity;

KeyValueEntity EntityTrait<KeyValueEntity>::toEntity(const Poco::Data::Row& row, DatabaseSession&) {
  return KeyValueEntity(readColumn<std::string>(row, "key"), readColumn<std::string>(row, "value"));
}

CredentialsKeyValueEntity EntityTrait<CredentialsKeyValueEntity>::toEntity(const Poco::Data::Row& row,
                                                                           DatabaseSession&) {
  auto key = readColumn<std::string>(row, "key");
  auto value = key_value_storage::internals::unprotectCredentialsValue(key, readColumn<std::string>(row, "value"));
  return CredentialsKeyValueEntity(std::move(key), std::move(value));
}

}  // namespace tavrel::sql_fundamentals
