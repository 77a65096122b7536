#include "user_library/subscription_release.h"

#include <map>
#include <ostream>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "fundamentals/user.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product_license.h"

namespace tavrel::user_library {

namespace keywords = Poco::Data::Keywords;
using external_platforms_fundamentals::SubscriptionName;
using fundamentals::GameReleaseKey;
using service_library::Logger;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

// The licence id of (user, release): the id of its "LibraryReleases" row that has a licence.
#define SUBSCRIPTION_LICENCE_ID                                                                               \
  "(SELECT libraryId FROM LicensedReleases WHERE libraryId = (SELECT id FROM LibraryReleases WHERE userId = " \
  ":owner AND releaseKey = :key))"

GameReleaseKey checkedSubscriptionKey(GameReleaseKey key) {
  if (key.platform() == fundamentals::known_platform::Unknown) {
    throw error_handling::TracedError("SubscriptionRelease's GRK may not have unknown platform!");
  }
  if (key.platformProductId().empty()) {
    throw error_handling::TracedError("SubscriptionRelease's GRK may not have empty platform product ID!");
  }
  return key;
}

std::uint64_t checkedSubscriptionUser(std::uint64_t userId) {
  if (userId == fundamentals::UserEmptyId) {
    throw error_handling::TracedError("SubscriptionRelease's user ID may not be empty!");
  }
  return userId;
}

}  // namespace

SubscriptionRelease::SubscriptionRelease(GameReleaseKey key, std::uint64_t userId)
    : SubscriptionRelease(std::move(key), userId, {}) {}

SubscriptionRelease::SubscriptionRelease(GameReleaseKey key, std::uint64_t userId, Names subscriptions)
    : key_(checkedSubscriptionKey(std::move(key))),
      userId_(checkedSubscriptionUser(userId)),
      subscriptions_(std::move(subscriptions)) {}

std::pair<DatabaseOperationResult, std::string> SubscriptionRelease::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >>
      "SELECT s.name AS name FROM SubscriptionReleases AS sr JOIN Subscriptions AS s ON "
      "sr.subscriptionId = s.id WHERE licenseId = " SUBSCRIPTION_LICENCE_ID ";",
      keywords::bind(userId_, "owner"), keywords::bind(key_.str(), "key"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Failed to retrieve subscription release for GRK '{}' and user '{}'.", key_, userId_)};
  }
  Names names;
  for (std::size_t index = 0; index < rows.rowCount(); ++index) {
    names.insert(SubscriptionName{sql_fundamentals::readColumn<std::string>(rows.row(index), "name")});
  }
  subscriptions_ = std::move(names);
  return {DatabaseOperationResult::Retrieved, {}};
}

bool SubscriptionRelease::exists(DatabaseSession& session) const {
  std::uint32_t count = 0;
  ReadStatement(session) >> "SELECT COUNT(*) FROM SubscriptionReleases WHERE licenseId = " SUBSCRIPTION_LICENCE_ID ";",
      keywords::bind(userId_, "owner"), keywords::bind(key_.str(), "key"), keywords::into(count), keywords::now;
  return count > 0;
}

std::pair<DatabaseOperationResult, std::string> SubscriptionRelease::store(DatabaseSession& session) const {
  const bool existed = exists(session);
  Names removed;
  if (existed) {
    SubscriptionRelease stored(key_, userId_);
    stored.retrieve(session);
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    for (const auto& name : stored.subscriptions_) {
      if (!subscriptions_.contains(name)) removed.insert(name);
    }
  }
  sql_fundamentals::ProductLicense licence(fundamentals::User{userId_}, key_);
  session >> licence;
  const std::uint64_t licenseId = licence.id();
  if (subscriptions_.empty() && removed.empty()) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  for (const auto& name : subscriptions_) {
    WriteStatement(session) << "INSERT OR IGNORE INTO Subscriptions(name) VALUES(:subscriptionName);",
        keywords::bind(name.text, "subscriptionName"), keywords::now;
    WriteStatement(session) << "INSERT OR IGNORE INTO SubscriptionReleases(subscriptionId, licenseId) VALUES("
                               "(SELECT id FROM Subscriptions WHERE name = :nameSelect), :licenseId);",
        keywords::bind(name.text, "nameSelect"), keywords::bind(licenseId, "licenseId"), keywords::now;
  }
  for (const auto& name : removed) {
    WriteStatement(session) << "DELETE FROM SubscriptionReleases WHERE subscriptionId = (SELECT id FROM "
                               "Subscriptions WHERE name = :name) AND licenseId = :licenseId;",
        keywords::bind(name.text, "name"), keywords::bind(licenseId, "licenseId"), keywords::now;
  }
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, {}};
}

void SubscriptionRelease::remove(DatabaseSession& session) const {
  WriteStatement(session) << "DELETE FROM SubscriptionReleases WHERE licenseId = " SUBSCRIPTION_LICENCE_ID ";",
      keywords::bind(userId_, "owner"), keywords::bind(key_.str(), "key"), keywords::now;
}

void SubscriptionRelease::entityChanged() const {
  communication::message_queues::pushGameDataChangedForGrk(client_base::GameDataChangedReason::SubscriptionsChanged,
                                                           key_);
}

std::string toString(const SubscriptionRelease& release) {
  std::vector<std::string> names;
  for (const auto& name : release.subscriptions()) names.push_back(name.text);
  return fmt::format("GRK={}, user ID={}, subscriptions=('{}')", release.key(), release.userId(),
                     fmt::join(names, "', '"));
}

std::ostream& operator<<(std::ostream& stream, const SubscriptionRelease& release) {
  return stream << toString(release);
}

std::vector<SubscriptionRelease> allSubscriptionReleasesFor(DatabaseSession& session, std::uint64_t userId) {
  ReadStatement statement(session);
  statement >>
      "SELECT libr.releaseKey AS releaseKey, s.name AS name FROM SubscriptionReleases AS sr "
      "JOIN Subscriptions AS s ON sr.subscriptionId = s.id "
      "JOIN LicensedReleases AS licr ON sr.licenseId = licr.libraryId "
      "JOIN LibraryReleases AS libr ON licr.libraryId = libr.id WHERE libr.userId = :owner;",
      keywords::bind(userId, "owner"), keywords::now;
  auto rows = statement.records();
  std::map<GameReleaseKey, SubscriptionRelease::Names> namesByKey;
  for (std::size_t index = 0; index < rows.rowCount(); ++index) {
    const auto text = sql_fundamentals::readColumn<std::string>(rows.row(index), "releaseKey");
    try {
      namesByKey[GameReleaseKey(text)].insert(
          SubscriptionName{sql_fundamentals::readColumn<std::string>(rows.row(index), "name")});
    } catch (const error_handling::TracedError& error) {
      Logger::Warning("Skipping the stored subscription release '{}' of user {}: {}", text, userId, error.what());
    }
  }
  std::vector<SubscriptionRelease> releases;
  for (auto& [key, names] : namesByKey) {
    try {
      releases.emplace_back(key, userId, std::move(names));
    } catch (const error_handling::TracedError& error) {
      Logger::Warning("Skipping the stored subscription release '{}' of user {}: {}", key, userId, error.what());
    }
  }
  return releases;
}

#undef SUBSCRIPTION_LICENCE_ID

}  // namespace tavrel::user_library
