#include "sql_fundamentals/library_release.h"

#include <ostream>
#include <span>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/statement_slices.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::sql_fundamentals {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using keywords::into;
using keywords::now;
using service_library::Logger;

namespace {

// Keeps each statement well below SQLite's limit on bound parameters.
constexpr std::size_t keysPerStatement = 250;

std::string userMessage(const GameReleaseKey& key) {
  return fmt::format("ID of the user passed to LibraryRelease for '{}' cannot be empty.", key);
}

std::string keyMessage(const GameReleaseKey& key) {
  return fmt::format("Invalid GRK for LibraryRelease: '{}' (unknown platform or empty ID)", key);
}

// The platform code as a LIKE pattern that matches only itself.
std::string likeLiteral(const std::string& text) {
  std::string pattern;
  for (char character : text) {
    if (character == '%' || character == '_' || character == '\\') pattern += '\\';
    pattern += character;
  }
  return pattern;
}

void storeLibraryReleaseChunk(DatabaseSession& session, std::uint64_t userId, std::span<const GameReleaseKey> keys) {
  WriteStatement statement(session);
  statement << "INSERT OR IGNORE INTO ReleaseKeys(key) VALUES " + internals::repeatedPlaceholders("(?)", keys.size()) +
                   "; INSERT OR IGNORE INTO LibraryReleases(userId, releaseKey) VALUES " +
                   internals::repeatedPlaceholders("(?, ?)", keys.size()) + ";";
  for (const auto& key : keys) statement, keywords::bind(key.str());
  for (const auto& key : keys) statement, keywords::bind(userId), keywords::bind(key.str());
  statement, now;
}

}  // namespace

LibraryRelease::LibraryRelease(fundamentals::User user, GameReleaseKey key) : user_(user), key_(std::move(key)) {
  if (user_.id() == fundamentals::UserEmptyId) throw error_handling::TracedError(userMessage(key_));
  if (!isValidReleaseKey(key_)) throw error_handling::TracedError(keyMessage(key_));
}

std::pair<DatabaseOperationResult, std::string> LibraryRelease::retrieve(DatabaseSession& session) {
  if (user_.id() == fundamentals::UserEmptyId) return {DatabaseOperationResult::InvalidData, userMessage(key_)};
  if (!isValidReleaseKey(key_)) return {DatabaseOperationResult::InvalidData, keyMessage(key_)};

  ReadStatement statement(session);
  statement >> "SELECT id FROM LibraryReleases WHERE releaseKey = :key AND userId = :userId;",
      keywords::bind(key_.str(), "key"), keywords::bind(user_.id(), "userId"), now;
  auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Entity for library release for '{}' of user {} is missing.", key_, user_)};
  }
  id_ = readColumn<std::uint32_t>(records.row(0), "id");
  return {DatabaseOperationResult::Retrieved, {}};
}

std::pair<DatabaseOperationResult, std::string> LibraryRelease::store(DatabaseSession& session) const {
  if (user_.id() == fundamentals::UserEmptyId) return {DatabaseOperationResult::InvalidData, userMessage(key_)};
  if (!isValidReleaseKey(key_)) return {DatabaseOperationResult::InvalidData, keyMessage(key_)};

  if (exists(session)) {
    ReadStatement(session) >> "SELECT id FROM LibraryReleases WHERE releaseKey = :key AND userId = :userId;",
        keywords::bind(key_.str(), "key"), keywords::bind(user_.id(), "userId"), into(id_), now;
    return {DatabaseOperationResult::AlreadyUpToDate, {}};
  }

  session << GameReleaseKeySerialisation(key_) << UserSerialization(user_);
  WriteStatement(session)
      << "INSERT INTO LibraryReleases(releaseKey, userId) VALUES(:releaseKey, :userId); SELECT LAST_INSERT_ROWID();",
      keywords::bind(key_.str(), "releaseKey"), keywords::bind(user_.id(), "userId"), into(id_), now;
  return {DatabaseOperationResult::Inserted, {}};
}

void LibraryRelease::remove(DatabaseSession& session) const {
  WriteStatement(session) << "DELETE FROM LibraryReleases WHERE releaseKey = :releaseKey AND userId = :userId;",
      keywords::bind(key_.str(), "releaseKey"), keywords::bind(user_.id(), "userId"), now;
  id_ = 0;
}

bool LibraryRelease::exists(DatabaseSession& session) const {
  std::uint32_t count = 0;
  ReadStatement(session) >> "SELECT COUNT(*) FROM LibraryReleases WHERE releaseKey = :releaseKey AND userId = :userId;",
      keywords::bind(key_.str(), "releaseKey"), keywords::bind(user_.id(), "userId"), into(count), now;
  return count != 0;
}

std::ostream& operator<<(std::ostream& stream, const LibraryRelease& release) {
  return stream << fundamentals::string_algorithms::toString(release);
}

void storeLibraryReleases(DatabaseSession& session, std::uint64_t userId, const std::vector<GameReleaseKey>& keys) {
  if (keys.empty()) return;
  auto guard = DatabaseSessionLockGuard::lockIfUnlocked("storeLibraryReleases", session);
  session << UserSerialization(userId);
  internals::forEachSlice(std::span<const GameReleaseKey>(keys), keysPerStatement,
                          [&](auto slice) { storeLibraryReleaseChunk(session, userId, slice); });
}

std::vector<LibraryRelease> allLibraryReleasesFor(DatabaseSession& session, std::uint64_t userId) {
  ReadStatement statement(session);
  statement >> "SELECT releaseKey FROM LibraryReleases WHERE userId = :userId;", keywords::bind(userId, "userId"), now;
  auto records = statement.records();
  std::vector<LibraryRelease> releases;
  releases.reserve(records.rowCount());
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    const auto text = readColumn<std::string>(records.row(index), "releaseKey");
    GameReleaseKey key;
    try {
      key = GameReleaseKey(text);
    } catch (const std::exception& error) {
      Logger::Warning("Skipping the stored library release '{}' of user {}: {}", text, userId, error.what());
      continue;
    }
    if (!isValidReleaseKey(key)) {
      Logger::Warning("Skipping the stored library release '{}' of user {}: {}", text, userId, keyMessage(key));
      continue;
    }
    releases.emplace_back(fundamentals::User{userId}, std::move(key));
  }
  return releases;
}

void removeAllLibraryReleasesFor(DatabaseSession& session, std::uint64_t userId,
                                 const fundamentals::SupportedPlatform& platform) {
  auto guard = DatabaseSessionLockGuard::lockIfUnlocked("removeAllLibraryReleasesFor session unlock", session);
  const std::string code = likeLiteral(platform.str());
  std::uint32_t count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(*) FROM (SELECT 1 FROM LibraryReleases WHERE userId = ? AND releaseKey LIKE ? || '\\_%' "
      "ESCAPE '\\' LIMIT 1);",
      keywords::bind(userId), keywords::bind(code), into(count), now;
  if (count == 0) return;
  WriteStatement(session)
      << "DELETE FROM LibraryReleases WHERE userId = ? AND releaseKey LIKE ? || '\\_%' ESCAPE '\\';",
      keywords::bind(userId), keywords::bind(code), now;
}

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::string_algorithms {

template <>
std::string toString<sql_fundamentals::LibraryRelease>(const sql_fundamentals::LibraryRelease& release) {
  return fmt::format("GRK='{}', user={}", release.key(), release.user());
}

}  // namespace tavrel::fundamentals::string_algorithms
