#include "website_data/friends_recent_play_sessions.h"

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::website_data {

namespace keywords = Poco::Data::Keywords;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

constexpr const char* retrieveFriendsSessionsSql = R"(
SELECT content, STRFTIME('%s', createdAt) AS createdAt
	FROM FriendsRecentPlaySessions
	WHERE userId = ?;
		)";

constexpr const char* countFriendsSessionsSql = R"(
SELECT COUNT(userId)
	FROM FriendsRecentPlaySessions
	WHERE userId = ?;
		)";

constexpr const char* updateFriendsSessionsSql = R"(
UPDATE FriendsRecentPlaySessions
	SET content = ?, createdAt = DATETIME(?, 'unixepoch')
	WHERE userId = ?;
SELECT CHANGES();
			)";

constexpr const char* insertFriendsSessionsSql = R"(
INSERT INTO FriendsRecentPlaySessions VALUES(?, ?, DATETIME(?, 'unixepoch'));
SELECT CHANGES();
			)";

Poco::Int64 friendsSessionsSeconds(std::chrono::sys_seconds time) { return time.time_since_epoch().count(); }

}  // namespace

FriendsRecentPlaySessions::FriendsRecentPlaySessions(std::uint64_t userId) : userId_(userId) {}

FriendsRecentPlaySessions::FriendsRecentPlaySessions(std::uint64_t userId, std::string content,
                                                     std::chrono::sys_seconds createdAt)
    : userId_(userId), content_(std::move(content)), createdAt_(createdAt) {}

std::pair<DatabaseOperationResult, std::string> FriendsRecentPlaySessions::retrieve(DatabaseSession& session) {
  if (userId_ == 0) {
    return {DatabaseOperationResult::InvalidData,
            "User ID cannot be empty when retrieving friends' recent play sessions."};
  }
  if (!exists(session)) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Could not find friends' recent play sessions for user '{}'.", userId_)};
  }
  ReadStatement statement(session);
  statement >> retrieveFriendsSessionsSql, keywords::bind(userId_), keywords::now;
  auto records = statement.records();
  const auto& row = records.row(0);
  auto content = sql_fundamentals::readColumn<std::string>(row, "content");
  const auto createdAt = sql_fundamentals::readColumn<std::chrono::sys_seconds, std::chrono::seconds>(row, "createdAt");
  content_ = std::move(content);
  createdAt_ = createdAt;
  return {DatabaseOperationResult::Retrieved, {}};
}

bool FriendsRecentPlaySessions::exists(DatabaseSession& session) const {
  std::uint64_t count = 0;
  ReadStatement(session) >> countFriendsSessionsSql, keywords::bind(userId_), keywords::into(count), keywords::now;
  return count != 0;
}

std::pair<DatabaseOperationResult, std::string> FriendsRecentPlaySessions::store(DatabaseSession& session) const {
  if (userId_ == 0) {
    return {DatabaseOperationResult::InvalidData,
            "User ID cannot be empty when storing friends' recent play sessions."};
  }
  std::uint64_t changes = 0;
  if (exists(session)) {
    FriendsRecentPlaySessions stored(userId_);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    WriteStatement(session) << updateFriendsSessionsSql, keywords::bind(content_),
        keywords::bind(friendsSessionsSeconds(createdAt_)), keywords::bind(userId_), keywords::into(changes),
        keywords::now;
    if (changes == 0) {
      return {DatabaseOperationResult::NoRecordsModified,
              fmt::format("No records modified when updating friends' recent play sessions for user '{}'.", userId_)};
    }
    return {DatabaseOperationResult::Updated, {}};
  }
  session << sql_fundamentals::UserSerialization(userId_);
  WriteStatement(session) << insertFriendsSessionsSql, keywords::bind(userId_), keywords::bind(content_),
      keywords::bind(friendsSessionsSeconds(createdAt_)), keywords::into(changes), keywords::now;
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("No records modified when inserting friends' recent play sessions for user '{}'.", userId_)};
  }
  return {DatabaseOperationResult::Inserted, {}};
}

bool isFriendsRecentPlaySessionsCacheStale(std::chrono::sys_seconds createdAt, std::chrono::sys_seconds now,
                                           std::chrono::seconds maxAge) {
  return maxAge.count() != 0 && now - createdAt > maxAge;
}

}  // namespace tavrel::website_data
