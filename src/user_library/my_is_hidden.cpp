#include "user_library/my_is_hidden.h"

#include <functional>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::user_library {

namespace keywords = Poco::Data::Keywords;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace internals::localdb_visitors {

std::size_t MyIsHiddenVisitorIdHash::operator()(const MyIsHiddenVisitorIdType& id) const {
  return std::hash<std::string>()(id.key.str()) ^ id.userId;
}

}  // namespace internals::localdb_visitors

namespace {

bool isUnknownRelease(const fundamentals::GameReleaseKey& key) {
  return key.platform() == fundamentals::known_platform::Unknown;
}

int propertyRows(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key,
                 std::uint64_t userId, const char* condition) {
  int rows = 0;
  ReadStatement(session) >>
      fmt::format("SELECT COUNT(*) FROM UserReleaseProperties WHERE releaseKey = :grk AND userId = :userId{}",
                  condition),
      keywords::bind(key.str(), "grk"), keywords::bind(userId, "userId"), keywords::into(rows), keywords::now;
  return rows;
}

}  // namespace

MyIsHidden::MyIsHidden(fundamentals::GameReleaseKey key, std::uint64_t userId, bool isHidden)
    : grk_(std::move(key)), userId_(userId), isHidden_(isHidden) {}

MyIsHidden::Outcome MyIsHidden::retrieve(sql_fundamentals::DatabaseSession& session) {
  if (isUnknownRelease(grk_))
    return {DatabaseOperationResult::InvalidData, "Cannot retrieve an unknown game isHidden flag."};
  if (grk_.platformProductId().empty()) {
    return {DatabaseOperationResult::InvalidData, "Cannot retrieve an empty ID game isHidden flag."};
  }
  ReadStatement statement(session);
  statement >>
      "SELECT isHidden FROM UserReleaseProperties WHERE releaseKey = :grk AND userId = :userId AND "
      "isHidden IS NOT NULL",
      keywords::bind(grk_.str(), "grk"), keywords::bind(userId_, "userId"), keywords::now;
  const auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Failed to find isHidden flag for game '{}' for user '{}'.", grk_, userId_)};
  }
  isHidden_ = records.value(0, 0).convert<int>() != 0;
  return {DatabaseOperationResult::Retrieved, {}};
}

MyIsHidden::Outcome MyIsHidden::store(sql_fundamentals::DatabaseSession& session) const {
  if (isUnknownRelease(grk_)) return {DatabaseOperationResult::InvalidData, "Cannot store an unknown isHidden flag."};
  if (grk_.platformProductId().empty()) {
    return {DatabaseOperationResult::InvalidData, "Cannot store an empty ID isHidden flag."};
  }
  if (userId_ == 0) {
    return {DatabaseOperationResult::InvalidData,
            fmt::format("Failed to store isHidden flag for '{}' due to empty user ID.", grk_)};
  }
  const auto unchanged = fmt::format("No records modified for game '{}' for user '{}'.", grk_, userId_);
  const int flag = isHidden_ ? 1 : 0;
  int changes = 0;
  if (propertyRows(session, grk_, userId_, "") == 0) {
    session << sql_fundamentals::GameReleaseKeySerialisation(grk_);
    if (!session) return {session.errorType(), session.errorMessage()};
    session << sql_fundamentals::UserSerialization(userId_);
    if (!session) return {session.errorType(), session.errorMessage()};
    WriteStatement(session) << "INSERT INTO UserReleaseProperties (releaseKey, userId, isHidden) VALUES (:grk, "
                               ":userId, :isHidden); SELECT CHANGES();",
        keywords::bind(grk_.str(), "grk"), keywords::bind(userId_, "userId"), keywords::bind(flag, "isHidden"),
        keywords::into(changes), keywords::now;
    if (changes != 1) return {DatabaseOperationResult::NoRecordsModified, unchanged};
    return {DatabaseOperationResult::Inserted, {}};
  }
  if (exists(session)) {
    MyIsHidden stored(grk_, userId_);
    stored.retrieve(session);
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  }
  WriteStatement(session) << "UPDATE UserReleaseProperties SET isHidden = :isHidden WHERE releaseKey = :grk AND "
                             "userId = :userId; SELECT CHANGES();",
      keywords::bind(flag, "isHidden"), keywords::bind(grk_.str(), "grk"), keywords::bind(userId_, "userId"),
      keywords::into(changes), keywords::now;
  if (changes != 1) return {DatabaseOperationResult::NoRecordsModified, unchanged};
  return {DatabaseOperationResult::Updated, {}};
}

void MyIsHidden::remove(sql_fundamentals::DatabaseSession& session) const {
  int changes = 0;
  WriteStatement(session) << "UPDATE UserReleaseProperties SET isHidden = NULL WHERE releaseKey = :grk AND userId = "
                             ":userId; SELECT CHANGES();",
      keywords::bind(grk_.str(), "grk"), keywords::bind(userId_, "userId"), keywords::into(changes), keywords::now;
  if (changes != 1) {
    throw sql_fundamentals::GeneralDatabaseError(
        fmt::format("Failed to remove isHidden for game release '{}' for user '{}'.", grk_, userId_));
  }
}

bool MyIsHidden::exists(sql_fundamentals::DatabaseSession& session) const {
  return propertyRows(session, grk_, userId_, " AND isHidden IS NOT NULL") > 0;
}

AllIsHidden allIsHiddenFor(sql_fundamentals::DatabaseSession& session, std::uint64_t userId) {
  ReadStatement statement(session);
  statement >> "SELECT releaseKey, isHidden FROM UserReleaseProperties WHERE userId = ? AND isHidden IS NOT NULL",
      keywords::bind(userId), keywords::now;
  const auto records = statement.records();
  AllIsHidden flags;
  for (std::size_t row = 0; row < records.rowCount(); ++row) {
    fundamentals::GameReleaseKey key(records.value(0, row).convert<std::string>());
    const bool hidden = records.value(1, row).convert<int>() != 0;
    flags.try_emplace({userId, key}, key, userId, hidden);
  }
  return flags;
}

void wipeUserReleasePropertiesFor(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                                  const fundamentals::SupportedPlatform& platform) {
  const auto guard = sql_fundamentals::DatabaseSessionLockGuard::lockIfUnlocked(
      "wipeUserReleasePropertiesFor session unlock", session);
  // A prefix compare, not LIKE: "_" in the code must not match any character.
  const auto prefix = platform.str() + "_";
  const auto length = static_cast<int>(prefix.size());
  WriteStatement(session) << "DELETE FROM UserReleaseProperties WHERE userId = ? AND substr(releaseKey, 1, ?) = ?",
      keywords::bind(userId), keywords::bind(length), keywords::bind(prefix), keywords::now;
}

}  // namespace tavrel::user_library
