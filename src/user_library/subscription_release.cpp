#include "user_library/subscription_release.h"

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::user_library {

namespace keywords = Poco::Data::Keywords;
using external_platforms_fundamentals::SubscriptionName;
using fundamentals::GameReleaseKey;
using service_library::Logger;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::DatabaseSessionLockGuard;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

fundamentals::Optional<std::uint64_t> subscriptionLicenceId(DatabaseSession& session, const GameReleaseKey& key,
                                                            std::uint64_t userId) {
  ReadStatement statement(session);
  statement >>
      "SELECT l.libraryId AS id FROM LicensedReleases l JOIN LibraryReleases r ON r.id = l.libraryId "
      "WHERE r.userId = ? AND r.releaseKey = ?;",
      keywords::bind(userId), keywords::bind(key.str()), keywords::now;
  auto records = statement.records();
  if (records.rowCount() == 0) return {};
  return sql_fundamentals::readColumn<std::uint64_t>(records.row(0), "id");
}

}  // namespace

SubscriptionRelease::SubscriptionRelease(GameReleaseKey releaseKey, std::uint64_t user,
                                         std::set<SubscriptionName> names)
    : key(std::move(releaseKey)), userId(user), subscriptions(std::move(names)) {}

void SubscriptionRelease::store(DatabaseSession& session) const {
  auto guard = DatabaseSessionLockGuard::lockIfUnlocked("SubscriptionRelease store session unlock", session);
  const auto licenceId = subscriptionLicenceId(session, key, userId);
  if (!licenceId) {
    throw error_handling::TracedError(
        fmt::format("Cannot store the subscriptions of '{}' for user {}: the release has no licence.", key, userId));
  }
  const std::uint64_t licence = *licenceId;
  for (const auto& name : subscriptions) {
    WriteStatement(session) << "INSERT OR IGNORE INTO Subscriptions(name) VALUES (?);", keywords::bind(name.text),
        keywords::now;
    WriteStatement(session) << "INSERT OR IGNORE INTO SubscriptionReleases(subscriptionId, licenseId) "
                               "SELECT id, ? FROM Subscriptions WHERE name = ?;",
        keywords::bind(licence), keywords::bind(name.text), keywords::now;
  }
  ReadStatement current(session);
  current >>
      "SELECT sr.id AS id, s.name AS name FROM SubscriptionReleases sr JOIN Subscriptions s "
      "ON s.id = sr.subscriptionId WHERE sr.licenseId = ?;",
      keywords::bind(licence), keywords::now;
  auto rows = current.records();
  for (std::size_t index = 0; index < rows.rowCount(); ++index) {
    const auto name = sql_fundamentals::readColumn<std::string>(rows.row(index), "name");
    if (subscriptions.contains(SubscriptionName{name})) continue;
    const auto id = sql_fundamentals::readColumn<std::uint64_t>(rows.row(index), "id");
    WriteStatement(session) << "DELETE FROM SubscriptionReleases WHERE id = ?;", keywords::bind(id), keywords::now;
  }
}

void SubscriptionRelease::remove(DatabaseSession& session) const {
  auto guard = DatabaseSessionLockGuard::lockIfUnlocked("SubscriptionRelease remove session unlock", session);
  const auto licenceId = subscriptionLicenceId(session, key, userId);
  if (!licenceId) return;
  WriteStatement(session) << "DELETE FROM SubscriptionReleases WHERE licenseId = ?;", keywords::bind(*licenceId),
      keywords::now;
}

std::string toString(const SubscriptionRelease& release) {
  std::vector<std::string> names;
  for (const auto& name : release.subscriptions) names.push_back(name.text);
  return fmt::format("GRK={}, user ID={}, subscriptions=('{}')", release.key, release.userId, fmt::join(names, "', '"));
}

std::vector<SubscriptionRelease> allSubscriptionReleasesFor(DatabaseSession& session, std::uint64_t userId) {
  ReadStatement statement(session);
  statement >>
      "SELECT r.releaseKey AS releaseKey, s.name AS name FROM SubscriptionReleases sr "
      "JOIN LibraryReleases r ON r.id = sr.licenseId JOIN Subscriptions s ON s.id = sr.subscriptionId "
      "WHERE r.userId = ? ORDER BY r.releaseKey, s.name;",
      keywords::bind(userId), keywords::now;
  auto rows = statement.records();
  std::vector<SubscriptionRelease> releases;
  for (std::size_t index = 0; index < rows.rowCount(); ++index) {
    const auto text = sql_fundamentals::readColumn<std::string>(rows.row(index), "releaseKey");
    const auto name = sql_fundamentals::readColumn<std::string>(rows.row(index), "name");
    GameReleaseKey key;
    try {
      key = GameReleaseKey(text);
    } catch (const std::exception& error) {
      Logger::Warning("Skipping the stored subscription release '{}' of user {}: {}", text, userId, error.what());
      continue;
    }
    if (releases.empty() || releases.back().key != key) releases.emplace_back(key, userId);
    releases.back().subscriptions.insert(SubscriptionName{name});
  }
  return releases;
}

}  // namespace tavrel::user_library
