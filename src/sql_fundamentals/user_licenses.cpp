#include "sql_fundamentals/user_licenses.h"

#include "fundamentals/singleton_database_initialisation.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::sql_fundamentals {

using fundamentals::GameReleaseKey;
using fundamentals::LicenseStatus;
using Guard = std::lock_guard<std::mutex>;

void UserLicenses::initialize(DatabaseSession& session) {
  Guard guard(mutex_);
  table_.clear();
  if (!fundamentals::SingletonDatabaseInitialisation::shouldInitialise()) return;
  for (const auto& licence : allEntries<ProductLicense>(session)) {
    table_[licence.owner().id()][licence.key()] = {LicenseStatus::Owned, licence.isOwned()};
  }
}

LicenseStatus UserLicenses::status(std::uint64_t userId, const GameReleaseKey& key) const {
  Guard guard(mutex_);
  const auto user = table_.find(userId);
  if (user == table_.end()) return LicenseStatus::Unchecked;
  const auto entry = user->second.find(key);
  return entry == user->second.end() ? LicenseStatus::Unchecked : entry->second.first;
}

fundamentals::Optional<ProductLicense> UserLicenses::license(std::uint64_t userId, const GameReleaseKey& key) const {
  Guard guard(mutex_);
  const auto user = table_.find(userId);
  if (user == table_.end()) return fundamentals::nullopt;
  const auto entry = user->second.find(key);
  if (entry == user->second.end() || entry->second.first == LicenseStatus::Unknown) return fundamentals::nullopt;
  return ProductLicense(fundamentals::User{userId}, key, entry->second.first, entry->second.second, 0);
}

void UserLicenses::add(std::uint64_t userId, const GameReleaseKey& key, LicenseStatus status, bool isOwned) {
  Guard guard(mutex_);
  add(userId, key, status, isOwned, guard);
}

void UserLicenses::add(std::uint64_t userId, const Keys& keys, LicenseStatus status, bool isOwned) {
  Guard guard(mutex_);
  auto& entries = table_[userId];
  for (const auto& key : keys) entries[key] = {status, isOwned};
}

void UserLicenses::add(std::uint64_t userId, const GameReleaseKey& key, LicenseStatus status, bool isOwned,
                       const Guard&) {
  table_[userId][key] = {status, isOwned};
}

void UserLicenses::add(const ProductLicense& licence, DatabaseSession& session) {
  if (licence.status() == LicenseStatus::Owned) session << licence;
  add(licence.owner().id(), licence.key(), licence.status(), licence.isOwned());
}

void UserLicenses::add(std::uint64_t userId, const Keys& keys, LicenseStatus status, bool isOwned,
                       DatabaseSession& session) {
  if (status == LicenseStatus::Owned) storeLicensedReleases(session, userId, keys, isOwned);
  add(userId, keys, status, isOwned);
}

bool UserLicenses::remove(std::uint64_t userId, const GameReleaseKey& key) {
  Guard guard(mutex_);
  return remove(userId, key, guard);
}

bool UserLicenses::remove(std::uint64_t userId, const GameReleaseKey& key, const Guard&) {
  const auto user = table_.find(userId);
  return user != table_.end() && user->second.erase(key) != 0;
}

bool UserLicenses::remove(const ProductLicense& licence, DatabaseSession& session) {
  Guard guard(mutex_);
  if (hasEntry(session, licence)) deleteEntry(session, licence);
  return remove(licence.owner().id(), licence.key(), guard);
}

UserLicenses::Keys UserLicenses::licensesOfUser(std::uint64_t userId) const {
  Guard guard(mutex_);
  Keys keys;
  const auto user = table_.find(userId);
  if (user == table_.end()) return keys;
  for (const auto& [key, entry] : user->second) {
    if (entry.first == LicenseStatus::Owned) keys.push_back(key);
  }
  return keys;
}

std::vector<std::pair<GameReleaseKey, bool>> UserLicenses::licensesAndOwnershipOfUser(std::uint64_t userId) const {
  Guard guard(mutex_);
  std::vector<std::pair<GameReleaseKey, bool>> licences;
  const auto user = table_.find(userId);
  if (user == table_.end()) return licences;
  for (const auto& [key, entry] : user->second) {
    if (entry.first == LicenseStatus::Owned) licences.emplace_back(key, entry.second);
  }
  return licences;
}

std::unordered_set<GameReleaseKey> UserLicenses::trulyOwnedByUser(std::uint64_t userId) const {
  Guard guard(mutex_);
  std::unordered_set<GameReleaseKey> keys;
  const auto user = table_.find(userId);
  if (user == table_.end()) return keys;
  for (const auto& [key, entry] : user->second) {
    if (entry.second) keys.insert(key);
  }
  return keys;
}

bool UserLicenses::hasOwnerships(std::uint64_t userId) const {
  Guard guard(mutex_);
  return table_.contains(userId);
}

void UserLicenses::clear() {
  Guard guard(mutex_);
  table_.clear();
}

}  // namespace tavrel::sql_fundamentals
