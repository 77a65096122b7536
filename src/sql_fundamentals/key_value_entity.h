#pragma once
// The entries of a key-value store (key_value_storage_db.h): `KeyValueEntity` for ordinary
// entries, `CredentialsKeyValueEntity` for credentials. Keys and values are byte strings bound
// as BLOBs, so keys compare byte for byte.
//
// Credentials values rest encrypted (AES-256-GCM) with a key that the credential store keeps
// for the client, created on first use; the entity itself always holds the plain value. A value
// found in the clear (written before protection existed) is read as it is and written
// encrypted by the next store of its key.
//
//   KeyValueStorageDb db("tokens", "plugin-x");
//   db.session() << CredentialsKeyValueEntity("credentials", token);
//   CredentialsKeyValueEntity read("credentials", "");
//   db.session() >> noThrowMissingEntity >> read;      // read.value() == token

#include <string>
#include <utility>

#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::sql_fundamentals::key_value_storage::internals {

// The common part; `Table` names the table and whether values are protected.
template <typename Table>
class BasicKeyValueEntity : public Entity {
public:
  // `retrieve` needs the key only: pass an empty value for a read.
  BasicKeyValueEntity(std::string key, std::string value) : key_(std::move(key)), value_(std::move(value)) {}

  const std::string& key() const { return key_; }
  const std::string& value() const { return value_; }

  // `InvalidData` for an empty key, `MissingEntity` (value unchanged) for an absent one.
  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // `InvalidData` for an empty key or value; `Updated` for a present key, also when the value
  // is the same; `Inserted` otherwise.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // Throws `GeneralDatabaseError` when the key is absent.
  void remove(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

  friend bool operator==(const BasicKeyValueEntity& left, const BasicKeyValueEntity& right) {
    return left.key_ == right.key_ && left.value_ == right.value_;
  }

private:
  std::string key_;
  std::string value_;
};

struct KeyValueStorageTable;
struct CredentialsKeyValueStorageTable;

class KeyValueEntity : public BasicKeyValueEntity<KeyValueStorageTable> {
public:
  using BasicKeyValueEntity::BasicKeyValueEntity;
};

class CredentialsKeyValueEntity : public BasicKeyValueEntity<CredentialsKeyValueStorageTable> {
public:
  using BasicKeyValueEntity::BasicKeyValueEntity;
};

// The stored form of a credentials value of `key`: a marker, then the nonce, cipher text and
// tag in Base64. Throws `TracedError` when the credential store or the cipher fails.
std::string protectCredentialsValue(const std::string& key, const std::string& value);
// The plain value: decrypted when `stored` carries the marker, else `stored` itself. Throws
// `TracedError` when a protected value cannot be decrypted (another key, or altered).
std::string unprotectCredentialsValue(const std::string& key, const std::string& stored);
bool isProtectedCredentialsValue(const std::string& stored);

}  // namespace tavrel::sql_fundamentals::key_value_storage::internals

namespace tavrel::sql_fundamentals {

template <>
struct EntityTrait<key_value_storage::internals::KeyValueEntity> {
  static constexpr const char* allEntriesSql = "SELECT key, value FROM KeyValueStorage";
  static constexpr const char* deleteAllEntriesSql = "DELETE FROM KeyValueStorage";
  static key_value_storage::internals::KeyValueEntity toEntity(const Poco::Data::Row& row, DatabaseSession& session);
};

template <>
struct EntityTrait<key_value_storage::internals::CredentialsKeyValueEntity> {
  static constexpr const char* allEntriesSql = "SELECT key, value FROM CredentialsKeyValueStorage";
  static constexpr const char* deleteAllEntriesSql = "DELETE FROM CredentialsKeyValueStorage";
  // The value comes back in plain form.
  static key_value_storage::internals::CredentialsKeyValueEntity toEntity(const Poco::Data::Row& row,
                                                                          DatabaseSession& session);
};

}  // namespace tavrel::sql_fundamentals
