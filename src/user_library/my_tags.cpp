#include "user_library/my_tags.h"

#include <map>
#include <ostream>
#include <sstream>
#include <vector>

#include <Poco/Data/RecordSet.h>
#include <Poco/JSON/Array.h>
#include <fmt/format.h>

#include "fundamentals/supported_platform.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::user_library::internals {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

using TagRows = std::map<std::string, std::set<std::string>>;

bool isUnknownTagsKey(const GameReleaseKey& key) { return key.platform() == fundamentals::known_platform::Unknown; }

std::set<std::string> storedTagsOf(DatabaseSession& session, const GameReleaseKey& key, std::uint64_t userId) {
  std::vector<std::string> tags;
  ReadStatement(session) >> "SELECT tag FROM UserReleaseTags WHERE releaseKey = :grk AND userId = :userId;",
      keywords::bind(key.str(), "grk"), keywords::bind(userId, "userId"), keywords::into(tags), keywords::now;
  return {tags.begin(), tags.end()};
}

// One JSON array of texts, so that any number of tags is a single bound value read back in SQL
// with json_each().
std::string tagsAsJson(const std::set<std::string>& tags) {
  Poco::JSON::Array array;
  for (const auto& tag : tags) array.add(tag);
  std::ostringstream text;
  array.stringify(text);
  return text.str();
}

MyTagsSet recordsOf(TagRows rows, std::uint64_t userId) {
  MyTagsSet records;
  for (auto& [key, tags] : rows) records.emplace(GameReleaseKey(key), userId, std::move(tags));
  return records;
}

}  // namespace

MyTags::MyTags(GameReleaseKey key, std::uint64_t userId) : MyTags(std::move(key), userId, {}) {}

MyTags::MyTags(GameReleaseKey key, std::uint64_t userId, std::set<std::string> tags)
    : key_(std::move(key)), userId_(userId), tags_(std::move(tags)) {}

std::pair<DatabaseOperationResult, std::string> MyTags::retrieve(DatabaseSession& session) {
  if (isUnknownTagsKey(key_)) return {DatabaseOperationResult::InvalidData, "Cannot retrieve an unknown game tags."};
  if (key_.platformProductId().empty()) {
    return {DatabaseOperationResult::InvalidData, "Cannot retrieve an empty ID game tags."};
  }
  auto stored = storedTagsOf(session, key_, userId_);
  if (stored.empty() && readHasTagsFetched(session, key_, userId_).value_or(false) == false) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Failed to find tags for '{}' for user '{}'.", key_.str(), userId_)};
  }
  tags_ = std::move(stored);
  return {DatabaseOperationResult::Retrieved, {}};
}

std::pair<DatabaseOperationResult, std::string> MyTags::store(DatabaseSession& session) const {
  if (isUnknownTagsKey(key_) || key_.platformProductId().empty()) {
    return {DatabaseOperationResult::InvalidData,
            fmt::format("Failed to store game tags for '{}' due to invalid release key.", key_.str())};
  }
  if (userId_ == 0) {
    return {DatabaseOperationResult::InvalidData,
            fmt::format("Failed to store game tags for '{}' due to empty user ID.", key_.str())};
  }
  if (exists(session)) {
    MyTags stored(key_, userId_);
    stored.retrieve(session);
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    remove(session);
  }
  const sql_fundamentals::GameReleaseKeySerialisation releaseRow(key_);
  const sql_fundamentals::UserSerialization userRow(userId_);
  for (const sql_fundamentals::Entity* parent : {static_cast<const sql_fundamentals::Entity*>(&releaseRow),
                                                 static_cast<const sql_fundamentals::Entity*>(&userRow)}) {
    session << sql_fundamentals::noThrowInvalidData << sql_fundamentals::noThrowNoRecordsModified << *parent;
    if (!session) return {session.errorType(), session.errorMessage()};
  }
  writeHasTagsFetched(session, key_, userId_, true);
  if (tags_.empty()) return {DatabaseOperationResult::Inserted, {}};

  std::size_t changes = 0;
  WriteStatement(session) << "INSERT INTO UserReleaseTags (userId, releaseKey, tag) "
                             "SELECT :userId, :releaseKey, value FROM json_each(:tags); SELECT CHANGES();",
      keywords::bind(userId_, "userId"), keywords::bind(key_.str(), "releaseKey"),
      keywords::bind(tagsAsJson(tags_), "tags"), keywords::into(changes), keywords::now;
  if (changes != tags_.size()) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("Modified '{}' records for '{}' for user '{}', expected '{}' records.", changes, key_.str(),
                        userId_, tags_.size())};
  }
  return {DatabaseOperationResult::Inserted, {}};
}

void MyTags::remove(DatabaseSession& session) const {
  const auto failure = [this] {
    return sql_fundamentals::GeneralDatabaseError(
        fmt::format("Failed to remove tags for game release '{}'.", key_.str()));
  };
  if (!exists(session)) throw failure();
  if (readHasTagsFetched(session, key_, userId_)) writeHasTagsFetched(session, key_, userId_, false);
  WriteStatement(session) << "DELETE FROM UserReleaseTags WHERE releaseKey = :releaseKey AND userId = :userId;",
      keywords::bind(key_.str(), "releaseKey"), keywords::bind(userId_, "userId"), keywords::now;
  if (exists(session)) throw failure();
}

bool MyTags::exists(DatabaseSession& session) const {
  std::uint64_t count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(releaseKey) FROM UserReleaseTags WHERE releaseKey = :releaseKey AND userId = :userId;",
      keywords::bind(key_.str(), "releaseKey"), keywords::bind(userId_, "userId"), keywords::into(count), keywords::now;
  return count > 0 || readHasTagsFetched(session, key_, userId_).value_or(false);
}

std::ostream& operator<<(std::ostream& stream, const MyTags& tags) {
  stream << "GRK=" << tags.key().str() << ", userId=" << tags.userId() << ", tags={";
  const char* separator = "";
  for (const auto& tag : tags.tags()) {
    stream << separator << '"' << tag << '"';
    separator = ", ";
  }
  return stream << "}";
}

bool MyTagsKeyCompare::operator()(const MyTags& left, const MyTags& right) const {
  if (left.key() != right.key()) return left.key() < right.key();
  return left.userId() < right.userId();
}

std::size_t MyTagsVisitorIdHash::operator()(const MyTagsVisitorIdType& id) const {
  return std::hash<GameReleaseKey>{}(id.key) ^ (std::hash<std::uint64_t>{}(id.userId) << 1);
}

fundamentals::Optional<bool> readHasTagsFetched(DatabaseSession& session, const GameReleaseKey& key,
                                                std::uint64_t userId) {
  std::vector<bool> marks;
  ReadStatement(session) >>
      "SELECT hasTagsFetched FROM UserReleaseProperties WHERE releaseKey = :grk AND userId = :userId;",
      keywords::bind(key.str(), "grk"), keywords::bind(userId, "userId"), keywords::into(marks), keywords::now;
  if (marks.empty()) return fundamentals::nullopt;
  return static_cast<bool>(marks.front());
}

void writeHasTagsFetched(DatabaseSession& session, const GameReleaseKey& key, std::uint64_t userId, bool value) {
  std::size_t changes = 0;
  if (readHasTagsFetched(session, key, userId)) {
    WriteStatement(session) << "UPDATE UserReleaseProperties SET hasTagsFetched = :hasTagsFetched WHERE releaseKey = "
                               ":grk AND userId = :userId; SELECT CHANGES();",
        keywords::bind(value, "hasTagsFetched"), keywords::bind(key.str(), "grk"), keywords::bind(userId, "userId"),
        keywords::into(changes), keywords::now;
  } else {
    WriteStatement(session) << "INSERT INTO UserReleaseProperties (userId, releaseKey, hasTagsFetched) VALUES "
                               "(:userId, :grk, :hasTagsFetched); SELECT CHANGES();",
        keywords::bind(userId, "userId"), keywords::bind(key.str(), "grk"), keywords::bind(value, "hasTagsFetched"),
        keywords::into(changes), keywords::now;
  }
  if (changes != 1) {
    throw sql_fundamentals::GeneralDatabaseError(
        fmt::format("No records modified for game '{}' for user '{}'.", key.str(), userId));
  }
}

MyTagsSet allTagsFor(DatabaseSession& session, std::uint64_t userId) {
  std::vector<std::string> keys;
  std::vector<std::string> tags;
  ReadStatement(session) >> "SELECT releaseKey, tag FROM UserReleaseTags WHERE userId = :userId;",
      keywords::bind(userId, "userId"), keywords::into(keys), keywords::into(tags), keywords::now;
  TagRows rows;
  for (std::size_t index = 0; index < keys.size(); ++index) rows[keys[index]].insert(std::move(tags[index]));

  std::vector<std::string> marked;
  ReadStatement(session) >>
      "SELECT releaseKey FROM UserReleaseProperties WHERE userId = :userId AND hasTagsFetched = 1;",
      keywords::bind(userId, "userId"), keywords::into(marked), keywords::now;
  for (auto& key : marked) rows.try_emplace(std::move(key));
  return recordsOf(std::move(rows), userId);
}

MyTagsSet allTagsFor(DatabaseSession& session, std::uint64_t userId, const std::set<std::string>& tags) {
  std::vector<std::string> keys;
  std::vector<std::string> found;
  ReadStatement(session) >>
      "WITH ReleasesWithTag AS (SELECT DISTINCT releaseKey FROM UserReleaseTags WHERE userId = :userIdCte AND tag IN "
      "(SELECT value FROM json_each(:tags))) SELECT urt.releaseKey AS releaseKey, tag FROM UserReleaseTags AS urt "
      "INNER JOIN ReleasesWithTag AS rwt ON urt.releaseKey = rwt.releaseKey WHERE userId = :userId",
      keywords::bind(userId, "userIdCte"), keywords::bind(tagsAsJson(tags), "tags"), keywords::bind(userId, "userId"),
      keywords::into(keys), keywords::into(found), keywords::now;
  TagRows rows;
  for (std::size_t index = 0; index < keys.size(); ++index) rows[keys[index]].insert(std::move(found[index]));
  return recordsOf(std::move(rows), userId);
}

std::unordered_map<MyTagsVisitorIdType, MyTags, MyTagsVisitorIdHash> allTagsForVisitor(DatabaseSession& session,
                                                                                       std::uint64_t userId) {
  std::unordered_map<MyTagsVisitorIdType, MyTags, MyTagsVisitorIdHash> records;
  for (const auto& record : allTagsFor(session, userId)) {
    records.emplace(MyTagsVisitorIdType{userId, record.key()}, record);
  }
  return records;
}

}  // namespace tavrel::user_library::internals
