#include "user_library/recent_client_languages.h"

#include <map>
#include <ostream>
#include <set>

#include <Poco/Data/RecordSet.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fmt/ostream.h>

#include "authentication/authenticator.h"
#include "authentication/online_state_monitor.h"
#include "communication/account_actions.h"
#include "communication/client_actions.h"
#include "error_handling/traced_error.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/scope_timer.h"
#include "preferences/client_settings_rules.h"
#include "preferences/configuration_provider.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/user_serialization.h"
#include "website_data/user_data_monitor.h"

namespace tavrel::user_library {

namespace recentLanguageKeywords = Poco::Data::Keywords;
using fundamentals::language::Language;
using service_library::Logger;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace internals {

// Unix seconds of a STRFTIME('%s', ...) column.
RecentLanguageTimePoint readLastUsedColumn(const Poco::Data::Row& row, const std::string& column) {
  try {
    const auto text = sql_fundamentals::readColumn<std::string>(row, column);
    std::size_t used = 0;
    const auto seconds = std::stoll(text, &used);
    if (used != text.size()) throw std::invalid_argument(text);
    return RecentLanguageTimePoint(std::chrono::seconds(seconds));
  } catch (const std::exception&) {
    throw sql_fundamentals::GeneralDatabaseError("Reading time-point from column '" + column + "' failed.");
  }
}

}  // namespace internals

namespace {

Language checkedClientLanguage(Language language, const char* recordType) {
  if (!fundamentals::language::isSupportedClientLanguage(language)) {
    throw error_handling::TracedError(
        fmt::format("Cannot construct a {} from an unsupported Client language ({})", recordType, language));
  }
  return language;
}

std::string recentLanguageTime(RecentLanguageTimePoint time) { return fmt::format("{:%F %T}", time); }

std::int64_t userLanguageRows(DatabaseSession& session, const Language& language) {
  std::int64_t count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(*) FROM UserRecentClientLanguages WHERE languageId = (SELECT id FROM Languages WHERE code = "
      ":code) LIMIT 1;",
      recentLanguageKeywords::bind(language.code(), "code"), recentLanguageKeywords::into(count),
      recentLanguageKeywords::now;
  return count;
}

}  // namespace

RecentClientLanguage::RecentClientLanguage(Language language)
    : language_(checkedClientLanguage(language, "RecentClientLanguage")) {}

std::pair<DatabaseOperationResult, std::string> RecentClientLanguage::store(DatabaseSession& session) const {
  if (exists(session)) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  WriteStatement(session)
      << "INSERT INTO RecentClientLanguages(languageId) VALUES((SELECT id FROM Languages WHERE code = :code));",
      recentLanguageKeywords::bind(language_.code(), "code"), recentLanguageKeywords::now;
  return {DatabaseOperationResult::Inserted, {}};
}

void RecentClientLanguage::remove(DatabaseSession& session) const {
  WriteStatement(session)
      << "DELETE FROM RecentClientLanguages WHERE languageId = (SELECT id FROM Languages WHERE code = :code);",
      recentLanguageKeywords::bind(language_.code(), "code"), recentLanguageKeywords::now;
}

bool RecentClientLanguage::exists(DatabaseSession& session) const {
  std::int64_t count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(*) FROM RecentClientLanguages WHERE languageId = (SELECT id FROM Languages WHERE code = :code) "
      "LIMIT 1;",
      recentLanguageKeywords::bind(language_.code(), "code"), recentLanguageKeywords::into(count),
      recentLanguageKeywords::now;
  return count != 0;
}

UserRecentClientLanguage::UserRecentClientLanguage(Language language, std::uint64_t userId)
    : UserRecentClientLanguage(language, userId, fundamentals::chrono_algorithms::epochNow()) {}

UserRecentClientLanguage::UserRecentClientLanguage(Language language, std::uint64_t userId,
                                                   RecentLanguageTimePoint lastUsed)
    : language_(checkedClientLanguage(language, "UserRecentClientLanguage")), userId_(userId), lastUsed_(lastUsed) {
  if (userId_ == 0) {
    throw error_handling::TracedError("Cannot construct a UserRecentClientLanguage with an empty user ID");
  }
}

std::pair<DatabaseOperationResult, std::string> UserRecentClientLanguage::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >>
      "SELECT STRFTIME('%s', lastUsed) AS lastUsed FROM UserRecentClientLanguages WHERE languageId = (SELECT id "
      "FROM Languages WHERE code = :code) AND userId = :userId;",
      recentLanguageKeywords::bind(language_.code(), "code"), recentLanguageKeywords::bind(userId_, "userId"),
      recentLanguageKeywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Failed to retrieve user recent client language for language '{}' and user '{}'.", language_,
                        userId_)};
  }
  lastUsed_ = internals::readLastUsedColumn(rows.row(0), "lastUsed");
  return {DatabaseOperationResult::Retrieved, {}};
}

bool UserRecentClientLanguage::exists(DatabaseSession& session) const {
  std::int64_t count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(*) FROM UserRecentClientLanguages WHERE languageId = (SELECT id FROM Languages WHERE code = "
      ":code) AND userId = :userId LIMIT 1;",
      recentLanguageKeywords::bind(language_.code(), "code"), recentLanguageKeywords::bind(userId_, "userId"),
      recentLanguageKeywords::into(count), recentLanguageKeywords::now;
  return count != 0;
}

std::pair<DatabaseOperationResult, std::string> UserRecentClientLanguage::store(DatabaseSession& session) const {
  const bool existed = exists(session);
  if (existed) {
    UserRecentClientLanguage stored(language_, userId_, lastUsed_);
    stored.retrieve(session);
    if (stored.lastUsed_ == lastUsed_) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  }
  session << sql_fundamentals::UserSerialization(userId_);
  session << RecentClientLanguage(language_);
  const auto lastUsedSeconds = static_cast<Poco::Int64>(lastUsed_.time_since_epoch().count());
  WriteStatement(session) << "INSERT OR REPLACE INTO UserRecentClientLanguages(languageId, userId, lastUsed) "
                             "VALUES((SELECT id FROM Languages WHERE code = :code), :userId, DATETIME(:lastUsed, "
                             "'unixepoch'));",
      recentLanguageKeywords::bind(language_.code(), "code"), recentLanguageKeywords::bind(userId_, "userId"),
      recentLanguageKeywords::bind(lastUsedSeconds, "lastUsed"), recentLanguageKeywords::now;
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, {}};
}

void UserRecentClientLanguage::remove(DatabaseSession& session) const {
  WriteStatement(session) << "DELETE FROM UserRecentClientLanguages WHERE languageId = (SELECT id FROM Languages "
                             "WHERE code = :code) AND userId = :userId;",
      recentLanguageKeywords::bind(language_.code(), "code"), recentLanguageKeywords::bind(userId_, "userId"),
      recentLanguageKeywords::now;
  if (userLanguageRows(session, language_) == 0)
    sql_fundamentals::deleteEntry(session, RecentClientLanguage(language_));
}

std::ostream& operator<<(std::ostream& stream, const UserRecentClientLanguage& record) {
  return stream << fmt::format("language={}, user ID={}, last used=({})", record.language(), record.userId(),
                               recentLanguageTime(record.lastUsed()));
}

UserClientLanguageTracker::UserClientLanguageTracker(Language currentLanguage) : currentLanguage_(currentLanguage) {}

void UserClientLanguageTracker::handleAction(const communication::Action& action) { action.execute(*this); }

void UserClientLanguageTracker::visit(const authentication::ClientAuthenticatedAction&) {
  updateUserRecentClientLanguage("Client authenticated");
}

void UserClientLanguageTracker::visit(const communication::ZarnLogoutUserAction&) {
  updateUserRecentClientLanguage("user is logging out");
}

void UserClientLanguageTracker::visit(const communication::LanguageCodeChangedAction& action) {
  updateUserRecentClientLanguage("user selected different language");
  currentLanguage_ = Language(action.newValue());
  updateUserRecentClientLanguage("user selected the language");
}

void UserClientLanguageTracker::shutdown() { updateUserRecentClientLanguage("Client is shutting down"); }

void UserClientLanguageTracker::updateUserRecentClientLanguage(const std::string& reason) {
  if (currentLanguage_ == Language::NeutralLanguage || currentLanguage_ == Language::UnknownLanguage) {
    Logger::Warning("Not storing user recent Client language {}: unsuitable language.", currentLanguage_);
    return;
  }
  if (!authentication::OnlineStateMonitor::instance().isUserLoggedIn()) {
    Logger::Warning("Not storing user recent Client language {}: no logged in user.", currentLanguage_);
    return;
  }
  // Refused here rather than thrown into the action bus, which would end the client.
  fundamentals::Optional<UserRecentClientLanguage> record;
  try {
    record.emplace(currentLanguage_, website_data::UserDataMonitor::Instance().userId());
  } catch (const error_handling::TracedError& error) {
    Logger::Warning("Not storing user recent Client language {}: {}", currentLanguage_, error.what());
    return;
  }
  Logger::Info("Updating recently used Client language {} - {}.", fmt::streamed(*record), reason);
  try {
    product_storage::tavrel_db::TavrelDb db("UserClientLanguageTracker::updateUserRecentClientLanguage");
    db.session() << *record;
  } catch (const std::exception& error) {
    Logger::Error("Failed to store recent Client language {}: {}.", currentLanguage_, error.what());
  }
}

const std::string& PruneObsoleteRecentClientLanguagesTask::idString() const {
  static const std::string name = "PruneObsoleteRecentClientLanguagesTask";
  return name;
}

scheduling::ReactionToAnonymousMode PruneObsoleteRecentClientLanguagesTask::reactionToAnonymousMode() const {
  return scheduling::ReactionToAnonymousMode::None;
}

scheduling::SubSystemId PruneObsoleteRecentClientLanguagesTask::subSystemId() const {
  return scheduling::SubSystemId::shortTasks;
}

bool PruneObsoleteRecentClientLanguagesTask::isPeriodicallyScheduled() const { return false; }

void PruneObsoleteRecentClientLanguagesTask::doWorkImpl() {
  using Resolution = preferences::ConfigurationProvider::TimeIntervalResolution;
  const auto& configuration = preferences::ConfigurationProvider::instance();
  const auto latestMaxAge = configuration.recentClientLanguagesLatestMaxAgeValue(Resolution::Seconds);
  const auto otherMaxAge = configuration.recentClientLanguagesOtherMaxAgeValue(Resolution::Seconds);
  const auto now = fundamentals::chrono_algorithms::epochNow();
  const auto latestCutOff = now - latestMaxAge;
  const auto otherCutOff = now - otherMaxAge;
  Logger::Info("Pruning obsolete recent client languages from cache.");
  Logger::Info("Latest languages used since {} will be kept.", recentLanguageTime(latestCutOff));
  Logger::Info("Other languages used since {} will be kept.", recentLanguageTime(otherCutOff));
  std::size_t pruned = 0;
  try {
    product_storage::tavrel_db::TavrelDb db("PruneObsoleteRecentClientLanguagesTask::doWorkImpl");
    const fundamentals::ScopeTimer timer("PruneObsoleteRecentClientLanguagesTask::doWorkImp -- pruning");
    pruned = pruneRecentClientLanguagesLastUsedBefore(db.session(), latestCutOff, otherCutOff);
  } catch (const std::exception& error) {
    Logger::Error("Failed to prune obsolete recent client languages from cache: {}", error.what());
    return;
  }
  Logger::Info("Pruned {} obsolete recent client languages from DB.", pruned);
}

std::size_t pruneRecentClientLanguagesLastUsedBefore(DatabaseSession& session, RecentLanguageTimePoint latestCutOff,
                                                     RecentLanguageTimePoint otherCutOff) {
  const auto rows = sql_fundamentals::allEntries<UserRecentClientLanguage>(session);
  std::map<std::uint64_t, RecentLanguageTimePoint> latestUseOfUser;
  std::map<Language, RecentLanguageTimePoint> lastUseOfLanguage;
  for (const auto& row : rows) {
    auto [user, newUser] = latestUseOfUser.try_emplace(row.userId(), row.lastUsed());
    if (!newUser) user->second = std::max(user->second, row.lastUsed());
    auto [language, newLanguage] = lastUseOfLanguage.try_emplace(row.language(), row.lastUsed());
    if (!newLanguage) language->second = std::max(language->second, row.lastUsed());
  }
  std::set<Language> mostRecent;
  for (const auto& row : rows) {
    if (row.lastUsed() == latestUseOfUser.at(row.userId())) mostRecent.insert(row.language());
  }
  std::vector<Language> toRemove;
  for (const auto& [language, lastUse] : lastUseOfLanguage) {
    const bool isMostRecent = mostRecent.contains(language);
    if (lastUse >= (isMostRecent ? latestCutOff : otherCutOff)) continue;
    Logger::Info(
        "Will remove language {} last used by a user at {}. The language {} a most recent language used by a "
        "user.",
        language, recentLanguageTime(lastUse), isMostRecent ? "is" : "is not");
    toRemove.push_back(language);
  }
  if (toRemove.empty()) {
    Logger::Info("Keeping all {} recent client languages.", lastUseOfLanguage.size());
    return 0;
  }
  Logger::Info("Removing {} out of {} recent client languages.", toRemove.size(), lastUseOfLanguage.size());
  for (const auto& language : toRemove) sql_fundamentals::deleteEntry(session, RecentClientLanguage(language));
  return toRemove.size();
}

}  // namespace tavrel::user_library

namespace tavrel::sql_fundamentals {

const char* const EntityTrait<user_library::UserRecentClientLanguage>::allEntriesSql =
    "SELECT l.code AS languageCode, r.userId, STRFTIME('%s', r.lastUsed) AS lastUsed FROM UserRecentClientLanguages "
    "AS r INNER JOIN Languages l ON r.languageId = l.id;";

user_library::UserRecentClientLanguage EntityTrait<user_library::UserRecentClientLanguage>::toEntity(
    const Poco::Data::Row& row, DatabaseSession&) {
  return user_library::UserRecentClientLanguage(
      fundamentals::language::Language(readColumn<std::string>(row, "languageCode")),
      readColumn<std::uint64_t>(row, "userId"), user_library::internals::readLastUsedColumn(row, "lastUsed"));
}

}  // namespace tavrel::sql_fundamentals
