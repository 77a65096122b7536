#pragma once
// The client languages for which the product database may hold cached rows, and when each user
// last used each of them. Every cached row with a language hangs on its `RecentClientLanguage`
// row, so removing a language drops its cached game pieces and localized achievements.
//
//   session << RecentClientLanguage(language);                        // before caching a row
//   session << UserRecentClientLanguage(language, userId);            // used now
//   pruneRecentClientLanguagesLastUsedBefore(session, now - 7 days, now - 28 days);
//
// `UserClientLanguageTracker` records the language in use when the user signs in, signs out,
// changes the language or quits; `PruneObsoleteRecentClientLanguagesTask` drops the languages
// that nobody used for long enough.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/language.h"
#include "scheduling/client_task.h"
#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::user_library {

using RecentLanguageTimePoint = std::chrono::sys_seconds;

class RecentClientLanguage : public sql_fundamentals::Entity {
public:
  // Throws `TracedError` for a language the client's interface is not offered in.
  explicit RecentClientLanguage(fundamentals::language::Language language);

  const fundamentals::language::Language& language() const { return language_; }

  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> store(
      sql_fundamentals::DatabaseSession& session) const override;
  // Its users' rows and its cached rows go with it.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

private:
  fundamentals::language::Language language_;
};

class UserRecentClientLanguage : public sql_fundamentals::Entity {
public:
  // Both throw `TracedError` for a language that is not a client language and for user 0; the
  // first takes the current time.
  UserRecentClientLanguage(fundamentals::language::Language language, std::uint64_t userId);
  UserRecentClientLanguage(fundamentals::language::Language language, std::uint64_t userId,
                           RecentLanguageTimePoint lastUsed);

  const fundamentals::language::Language& language() const { return language_; }
  std::uint64_t userId() const { return userId_; }
  RecentLanguageTimePoint lastUsed() const { return lastUsed_; }

  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> retrieve(
      sql_fundamentals::DatabaseSession& session) override;
  // Adds the user's and the language's rows when missing; a stored time equal to this one
  // writes nothing.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> store(
      sql_fundamentals::DatabaseSession& session) const override;
  // Removes the language as well when no user row of it is left.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const UserRecentClientLanguage& left, const UserRecentClientLanguage& right) {
    return left.language_ == right.language_ && left.userId_ == right.userId_ && left.lastUsed_ == right.lastUsed_;
  }

private:
  fundamentals::language::Language language_;
  std::uint64_t userId_;
  RecentLanguageTimePoint lastUsed_;
};

// "language=English (en-US, ...), user ID=7, last used=(2024-05-01 12:00:00)".
std::ostream& operator<<(std::ostream& stream, const UserRecentClientLanguage& record);

// Records the client's language for the signed-in user at the moments that matter. Refusals (no
// user, a language that is not a client language, user 0) are warnings; storage failures errors.
class UserClientLanguageTracker : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  explicit UserClientLanguageTracker(fundamentals::language::Language currentLanguage);

  void handleAction(const communication::Action& action) override;
  using communication::ActionVisitor::visit;
  void visit(const authentication::ClientAuthenticatedAction& action) override;
  void visit(const communication::ZarnLogoutUserAction& action) override;
  // Records the old language, switches to the new code, records that one.
  void visit(const communication::LanguageCodeChangedAction& action) override;

  // When the client quits.
  void shutdown();
  void updateUserRecentClientLanguage(const std::string& reason);

private:
  fundamentals::language::Language currentLanguage_;
};

// Drops the languages nobody used for long enough, with the configured ages; "shortTasks".
class PruneObsoleteRecentClientLanguagesTask : public scheduling::ClientTask {
public:
  const std::string& idString() const override;
  scheduling::ReactionToAnonymousMode reactionToAnonymousMode() const override;
  scheduling::SubSystemId subSystemId() const override;
  bool isPeriodicallyScheduled() const override;
  void doWorkImpl() override;
  void onAuthLost() override {}
  void abort(fundamentals::AbortReason) override {}
};

// Removes every language whose last use by any user is strictly earlier than its cut-off:
// `latestCutOff` for a language that is some user's most recent one, `otherCutOff` otherwise.
// Languages no user row mentions stay. Returns the number removed.
std::size_t pruneRecentClientLanguagesLastUsedBefore(sql_fundamentals::DatabaseSession& session,
                                                     RecentLanguageTimePoint latestCutOff,
                                                     RecentLanguageTimePoint otherCutOff);

}  // namespace tavrel::user_library

namespace tavrel::sql_fundamentals {

template <>
struct EntityTrait<user_library::UserRecentClientLanguage> {
  static const char* const allEntriesSql;
  static user_library::UserRecentClientLanguage toEntity(const Poco::Data::Row& row, DatabaseSession& session);
};

}  // namespace tavrel::sql_fundamentals
