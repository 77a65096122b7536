#include "website_data/web_cache_records.h"

#include <mutex>
#include <tuple>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/path_algorithms.h"
#include "service_library/environment_settings.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::website_data {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

const std::string resourceManifestFileName = "resources.json";

namespace {

constexpr const char* webCacheIdSql = "(SELECT id FROM WebCache WHERE releaseKey = :key AND userId = :userId)";
constexpr const char* typeIdSql = "(SELECT id FROM WebCacheResourceTypes WHERE type = :type)";

std::string sqlWithIds(const char* format) { return fmt::format(fmt::runtime(format), webCacheIdSql, typeIdSql); }

const std::string retrieveResourceSql = sqlWithIds(
    "SELECT WebCacheResourceTypes.type AS type, WebCacheResources.filename AS filename FROM WebCacheResources "
    "INNER JOIN WebCacheResourceTypes ON WebCacheResources.webCacheResourceTypeId = WebCacheResourceTypes.id "
    "WHERE WebCacheResources.webCacheId = {0} AND WebCacheResourceTypes.type = :type;");
const std::string countResourceSql =
    sqlWithIds("SELECT COUNT(*) FROM WebCacheResources WHERE webCacheId = {0} AND webCacheResourceTypeId = {1};");
const std::string updateResourceSql = sqlWithIds(
    "UPDATE WebCacheResources SET filename = :filename WHERE webCacheId = {0} AND webCacheResourceTypeId = {1};"
    "SELECT CHANGES();");
const std::string deleteResourceSql =
    sqlWithIds("DELETE FROM WebCacheResources WHERE webCacheId = {0} AND webCacheResourceTypeId = {1};");
const std::string releaseResourcesSql = sqlWithIds(
    "SELECT WebCacheResourceTypes.type AS type, WebCacheResources.filename AS filename FROM WebCacheResources "
    "INNER JOIN WebCacheResourceTypes ON WebCacheResources.webCacheResourceTypeId = WebCacheResourceTypes.id "
    "WHERE WebCacheResources.webCacheId = {0};");

constexpr const char* insertResourceSql = R"(
INSERT OR IGNORE INTO WebCache (releaseKey, userId) VALUES (:key, :userId);
INSERT OR IGNORE INTO WebCacheResourceTypes (type) VALUES (:insertType);
INSERT INTO WebCacheResources (webCacheId, webCacheResourceTypeId, filename) VALUES (
  (SELECT id FROM WebCache WHERE releaseKey = :selectKey AND userId = :selectUserId),
  (SELECT id FROM WebCacheResourceTypes WHERE type = :selectType),
  :filename);
SELECT CHANGES();)";

constexpr const char* webCacheRowSql = "SELECT id FROM WebCache WHERE releaseKey = :key AND userId = :userId;";
constexpr const char* insertWebCacheSql = "INSERT INTO WebCache (releaseKey, userId) VALUES (:grk, :userId);";
constexpr const char* deleteWebCacheSql = "DELETE FROM WebCache WHERE releaseKey = :grk AND userId = :userId;";
constexpr const char* userResourcesSql = R"(
SELECT WebCache.releaseKey AS releaseKey, WebCacheResourceTypes.type AS type, WebCacheResources.filename AS filename
  FROM WebCache
  LEFT JOIN WebCacheResources ON WebCacheResources.webCacheId = WebCache.id
  LEFT JOIN WebCacheResourceTypes ON WebCacheResources.webCacheResourceTypeId = WebCacheResourceTypes.id
  WHERE WebCache.userId = :userId;)";

void storeKeyAndUser(DatabaseSession& session, const GameReleaseKey& key, std::uint64_t userId) {
  session << sql_fundamentals::GameReleaseKeySerialisation(key);
  session << sql_fundamentals::UserSerialization(userId);
}

std::string userFolderName(std::uint64_t userId) { return std::to_string(userId) + webCacheFolderSuffix(); }

}  // namespace

WebCacheResource::WebCacheResource(GameReleaseKey releaseKey, std::string type, std::string filename,
                                   std::uint64_t userId)
    : releaseKey_(std::move(releaseKey)), type_(std::move(type)), filename_(std::move(filename)), userId_(userId) {}

WebCacheResource::WebCacheResource(GameReleaseKey releaseKey, std::string type, std::uint64_t userId)
    : WebCacheResource(std::move(releaseKey), std::move(type), std::string(), userId) {}

std::pair<DatabaseOperationResult, std::string> WebCacheResource::retrieve(DatabaseSession& session) {
  const auto key = releaseKey_.str();
  ReadStatement statement(session);
  statement >> retrieveResourceSql, keywords::bind(key, "key"), keywords::bind(userId_, "userId"),
      keywords::bind(type_, "type"), keywords::now;
  auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Failed to locate web cache resource type '{}' under the release key '{}' for a user {}.",
                        type_, key, userId_)};
  }
  const auto& row = records.row(0);
  type_ = sql_fundamentals::readColumn<std::string>(row, "type");
  filename_ = sql_fundamentals::readColumn<std::string>(row, "filename");
  return {DatabaseOperationResult::Retrieved, {}};
}

bool WebCacheResource::exists(DatabaseSession& session) const {
  const auto key = releaseKey_.str();
  std::uint64_t count = 0;
  ReadStatement(session) >> countResourceSql, keywords::bind(key, "key"), keywords::bind(userId_, "userId"),
      keywords::bind(type_, "type"), keywords::into(count), keywords::now;
  return count != 0;
}

std::pair<DatabaseOperationResult, std::string> WebCacheResource::store(DatabaseSession& session) const {
  storeKeyAndUser(session, releaseKey_, userId_);
  const auto key = releaseKey_.str();
  std::uint64_t changes = 0;
  if (exists(session)) {
    WebCacheResource stored(releaseKey_, type_, userId_);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    WriteStatement(session) << updateResourceSql, keywords::bind(filename_, "filename"), keywords::bind(key, "key"),
        keywords::bind(userId_, "userId"), keywords::bind(type_, "type"), keywords::into(changes), keywords::now;
    if (changes == 0) {
      return {DatabaseOperationResult::NoRecordsModified,
              fmt::format("Failed to update '{}' web cache resource for release key '{}'", type_, key)};
    }
    return {DatabaseOperationResult::Updated, {}};
  }
  WriteStatement(session) << insertResourceSql, keywords::bind(key, "key"), keywords::bind(userId_, "userId"),
      keywords::bind(type_, "insertType"), keywords::bind(key, "selectKey"), keywords::bind(userId_, "selectUserId"),
      keywords::bind(type_, "selectType"), keywords::bind(filename_, "filename"), keywords::into(changes),
      keywords::now;
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("Failed to insert '{}' web cache resource for release key '{}'.", type_, key)};
  }
  return {DatabaseOperationResult::Inserted, {}};
}

void WebCacheResource::remove(DatabaseSession& session) const {
  const auto key = releaseKey_.str();
  WriteStatement(session) << deleteResourceSql, keywords::bind(key, "key"), keywords::bind(userId_, "userId"),
      keywords::bind(type_, "type"), keywords::now;
}

bool operator==(const WebCacheResource& left, const WebCacheResource& right) {
  return std::tie(left.releaseKey_, left.type_, left.filename_, left.userId_) ==
         std::tie(right.releaseKey_, right.type_, right.filename_, right.userId_);
}

bool isWebCacheStored(DatabaseSession& session, const GameReleaseKey& key, std::uint64_t userId) {
  const auto keyText = key.str();
  std::uint64_t id = 0;
  ReadStatement(session) >> webCacheRowSql, keywords::bind(keyText, "key"), keywords::bind(userId, "userId"),
      keywords::into(id), keywords::now;
  return id != 0;
}

void storeEmptyWebCache(DatabaseSession& session, const GameReleaseKey& key, std::uint64_t userId) {
  const auto guard = sql_fundamentals::DatabaseSessionLockGuard::lockIfUnlocked(
      fmt::format("storeEmptyWebCache game '{}' and user '{}'", key, userId), session);
  storeKeyAndUser(session, key, userId);
  const auto keyText = key.str();
  WriteStatement(session) << insertWebCacheSql, keywords::bind(keyText, "grk"), keywords::bind(userId, "userId"),
      keywords::now;
}

bool storeResourceInDb(DatabaseSession& session, const GameReleaseKey& key, std::uint64_t userId,
                       const ResourceInfo& resource) {
  WebCacheResource stored(key, resource.type, userId);
  if (sql_fundamentals::hasEntry(session, stored)) {
    session >> stored;
    if (stored.filename() == resource.filename) return false;
  }
  session << WebCacheResource(key, resource.type, resource.filename, userId);
  return true;
}

std::vector<WebCacheResource> allWebCacheResources(DatabaseSession& session, const GameReleaseKey& key,
                                                   std::uint64_t userId) {
  const auto keyText = key.str();
  ReadStatement statement(session);
  statement >> releaseResourcesSql, keywords::bind(keyText, "key"), keywords::bind(userId, "userId"), keywords::now;
  auto records = statement.records();
  std::vector<WebCacheResource> resources;
  resources.reserve(records.rowCount());
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    const auto& row = records.row(index);
    resources.emplace_back(key, sql_fundamentals::readColumn<std::string>(row, "type"),
                           sql_fundamentals::readColumn<std::string>(row, "filename"), userId);
  }
  return resources;
}

WebCacheResourcesByRelease allWebCacheResources(DatabaseSession& session, std::uint64_t userId) {
  ReadStatement statement(session);
  statement >> userResourcesSql, keywords::bind(userId, "userId"), keywords::now;
  auto records = statement.records();
  WebCacheResourcesByRelease resources;
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    const auto& row = records.row(index);
    GameReleaseKey key(sql_fundamentals::readColumn<std::string>(row, "releaseKey"));
    auto& list = resources[key];
    if (auto filename = sql_fundamentals::optionals::readNullableColumn<std::string>(row, "filename")) {
      list.emplace_back(std::move(key), sql_fundamentals::readColumn<std::string>(row, "type"), std::move(*filename),
                        userId);
    }
  }
  return resources;
}

void removeWebCacheResourcesOf(DatabaseSession& session, const GameReleaseKey& key, std::uint64_t userId) {
  const auto guard = sql_fundamentals::DatabaseSessionLockGuard::lockIfUnlocked(
      fmt::format("removeWebCacheResourcesOf game '{}' and user '{}'", key, userId), session);
  const auto keyText = key.str();
  WriteStatement(session) << deleteWebCacheSql, keywords::bind(keyText, "grk"), keywords::bind(userId, "userId"),
      keywords::now;
}

const std::string& webCacheFolderSuffix() {
  static std::once_flag once;
  static std::string suffix;
  std::call_once(once, [] {
    suffix = internals::webCacheFolderSuffixFor(service_library::EnvironmentSettings::IsProduction(),
                                                service_library::EnvironmentSettings::GetEnvironmentName());
  });
  return suffix;
}

std::string webCachePathForUserData(const std::string& root, std::uint64_t userId) {
  return fundamentals::path_algorithms::appendPath(root, userFolderName(userId), "user");
}

std::string webCachePathForProduct(const std::string& root, std::uint64_t userId, const GameReleaseKey& key) {
  const auto platform = fundamentals::path_algorithms::replaceIllegalFilenameCharacters(key.platform().str(), "");
  const auto product = fundamentals::path_algorithms::replaceIllegalFilenameCharacters(key.platformProductId(), "");
  if (!internals::isPlainFileName(platform) || !internals::isPlainFileName(product)) {
    throw error_handling::TracedError(fmt::format("Release key '{}' gives no web-cache folder name.", key));
  }
  return fundamentals::path_algorithms::appendPath(root, userFolderName(userId), platform, product);
}

namespace internals {

// The name is a folder name: separators in it are dropped, so that it stays one level below the root.
std::string webCacheFolderSuffixFor(bool production, const std::string& environmentName) {
  if (production) return {};
  return "-" + fundamentals::path_algorithms::replaceIllegalFilenameCharacters(environmentName, "");
}

bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

}  // namespace internals

}  // namespace tavrel::website_data
