#pragma once
// `PlayTask` is one way of starting a game release: an executable with its arguments and a
// label, or a bare entry for a release that another launcher starts. Built-in tasks come with
// the release and are stored without a user (every user sees them); custom tasks are
// executables one user linked and are stored with that user's id. Within a release the tasks
// are numbered by `order`, and one is the primary task, started when the user just plays.
//
// A task lives in the product database's "PlayTasks", "PlayTaskTypes" and
// "PlayTaskLaunchParameters" tables and is stored and read through the session's streams:
//
//   PlayTask task(key, userId, 2, "/games/x/editor", "--safe", "Editor", PlayTaskType::Custom, false);
//   session << task;                                   // update or insert; task.id() set
//   PlayTask lookup(key, userId, 2);
//   session >> lookup;                                 // reads path, arguments, label, type
//   PlayTask primary = primaryPlayTask(session, key, userId);
//
// Identity is (release key, order, user id): sets of tasks hold one task per order and user.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::sql_fundamentals {

enum class PlayTaskType : std::int32_t {
  BuiltIn = 0,
  // The release's own primary task; keeps this type when the user makes another task primary.
  BuiltInPrimary = 1,
  // Linked by one user; needs a user id.
  Custom = 2,
  // Never stored.
  Unknown = 3,
};

// Exactly one of the value names (case matters); throws std::logic_error
// "Unrecognized PlayTaskType value: <text>" otherwise.
PlayTaskType toPlayTaskType(const std::string& text);
std::ostream& operator<<(std::ostream& stream, PlayTaskType type);

class PlayTask : public Entity {
public:
  PlayTask(std::uint32_t id, fundamentals::GameReleaseKey key, fundamentals::Optional<std::uint64_t> userId,
           std::uint64_t order, fundamentals::Optional<std::string> executablePath,
           fundamentals::Optional<std::string> commandLineArgs, fundamentals::Optional<std::string> label,
           PlayTaskType type, bool isPrimary);
  PlayTask(fundamentals::GameReleaseKey key, fundamentals::Optional<std::uint64_t> userId, std::uint64_t order,
           fundamentals::Optional<std::string> executablePath, fundamentals::Optional<std::string> commandLineArgs,
           fundamentals::Optional<std::string> label, PlayTaskType type, bool isPrimary);
  // A lookup record for `retrieve`, `remove` and `exists`: no parameters, type `Unknown`.
  PlayTask(fundamentals::GameReleaseKey key, fundamentals::Optional<std::uint64_t> userId, std::uint64_t order);

  PlayTask(const PlayTask&) = default;
  PlayTask(PlayTask&&) = default;
  PlayTask& operator=(const PlayTask&) = default;
  PlayTask& operator=(PlayTask&&) = default;

  // The "PlayTasks" row id; 0 until the task is read or inserted.
  std::uint32_t id() const { return id_; }
  const fundamentals::GameReleaseKey& gameReleaseKey() const { return gameReleaseKey_; }
  const fundamentals::Optional<std::uint64_t>& userId() const { return userId_; }
  std::uint64_t order() const { return order_; }
  const fundamentals::Optional<std::string>& executablePath() const { return executablePath_; }
  const fundamentals::Optional<std::string>& commandLineArgs() const { return commandLineArgs_; }
  const fundamentals::Optional<std::string>& label() const { return label_; }
  PlayTaskType type() const { return type_; }
  bool isPrimary() const { return isPrimary_; }

  void setOrder(std::uint64_t order) { order_ = order; }
  void setPrimary(bool isPrimary) { isPrimary_ = isPrimary; }

  // Reads the row of the key and order that the record's user can start (own or shared).
  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // Validates, then updates the existing row or inserts a new one. Only a `Custom` task is
  // written with its user; every other task is shared (NULL user).
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // The user must match exactly: a shared row goes only through a record without a user.
  // Throws `GeneralDatabaseError` when no row was deleted.
  void remove(DatabaseSession& session) const override;
  // Counts the user's row and the shared row of the order.
  bool exists(DatabaseSession& session) const override;
  // Announces a change of the release's product settings.
  void entityChanged() const override;

  std::pair<DatabaseOperationResult, std::string> update(DatabaseSession& session) const;
  std::pair<DatabaseOperationResult, std::string> insert(DatabaseSession& session) const;

  // Same release key, order and user id.
  friend bool operator==(const PlayTask& left, const PlayTask& right) {
    return left.gameReleaseKey_ == right.gameReleaseKey_ && left.order_ == right.order_ &&
           left.userId_ == right.userId_;
  }

private:
  fundamentals::GameReleaseKey gameReleaseKey_;
  fundamentals::Optional<std::uint64_t> userId_;
  std::uint64_t order_;
  fundamentals::Optional<std::string> executablePath_;
  fundamentals::Optional<std::string> commandLineArgs_;
  fundamentals::Optional<std::string> label_;
  PlayTaskType type_;
  bool isPrimary_;
  mutable std::uint32_t id_ = 0;
};

// "id (0), key (zarn_42), user ID (<NULL>), order (1), executable path (<NULL>), ...".
std::ostream& operator<<(std::ostream& stream, const PlayTask& task);

}  // namespace tavrel::sql_fundamentals

template <>
struct std::hash<tavrel::sql_fundamentals::PlayTask> {
  std::size_t operator()(const tavrel::sql_fundamentals::PlayTask& task) const;
};

namespace tavrel::sql_fundamentals {

using PlayTasks = std::unordered_set<PlayTask>;

// Every task the user can start (own and shared), grouped by release.
std::unordered_map<fundamentals::GameReleaseKey, PlayTasks> allPlayTasksFor(DatabaseSession& session,
                                                                            std::uint64_t userId);
// Whether the user has tasks of their own (linked executables) for the release.
bool hasPlayTaskFor(DatabaseSession& session, const fundamentals::GameReleaseKey& key, std::uint64_t userId);
// The task to start when the user plays the release; throws `TracedError` when there is none.
PlayTask primaryPlayTask(DatabaseSession& session, const fundamentals::GameReleaseKey& key, std::uint64_t userId);

namespace internals {
// A task of `key` from a row with the columns id, type, order, executablePath,
// commandLineArgs, label, isPrimary and userId.
PlayTask playTaskFromRow(const Poco::Data::Row& row, const fundamentals::GameReleaseKey& key);
}  // namespace internals

}  // namespace tavrel::sql_fundamentals

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::sql_fundamentals::PlayTaskType> {
  static std::string toValueName(const sql_fundamentals::PlayTaskType& type);
};

template <>
struct fmt::formatter<tavrel::sql_fundamentals::PlayTask> : fmt::formatter<std::string_view> {
  auto format(const tavrel::sql_fundamentals::PlayTask& task, format_context& context) const -> decltype(context.out());
};
