#include "sql_fundamentals/play_task.h"

#include <array>
#include <ostream>
#include <stdexcept>

#include <Poco/Data/RecordSet.h>

#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "fundamentals/optional_formatter.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::sql_fundamentals {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using keywords::into;
using keywords::now;

namespace {

constexpr std::array<std::string_view, 4> playTaskTypeNames{"BuiltIn", "BuiltInPrimary", "Custom", "Unknown"};

std::string typeName(PlayTaskType type) {
  return fundamentals::enum_traits::EnumTraits<PlayTaskType>::toValueName(type);
}

// Only a custom task is written with its user; every other task is shared.
Optional<std::uint64_t> effectiveUser(const PlayTask& task) {
  if (task.type() == PlayTaskType::Custom && task.userId()) return task.userId();
  return fundamentals::nullopt;
}

bool hasLaunchParameters(const PlayTask& task) {
  return task.executablePath() || task.commandLineArgs() || task.label();
}

std::uint32_t readPlayTaskId(DatabaseSession& session, const PlayTask& task, const Optional<std::uint64_t>& user) {
  ReadStatement statement(session);
  if (user) {
    statement >> "SELECT id FROM PlayTasks WHERE gameReleaseKey = :grk AND userId = :userId and \"order\" = :order",
        keywords::bind(task.gameReleaseKey().str(), "grk"), keywords::bind(*user, "userId"),
        keywords::bind(task.order(), "order"), now;
  } else {
    statement >> "SELECT id FROM PlayTasks WHERE gameReleaseKey = :grk AND userId IS NULL and \"order\" = :order",
        keywords::bind(task.gameReleaseKey().str(), "grk"), keywords::bind(task.order(), "order"), now;
  }
  auto records = statement.records();
  return records.rowCount() == 0 ? 0 : readColumn<std::uint32_t>(records.row(0), "id");
}

}  // namespace

PlayTaskType toPlayTaskType(const std::string& text) {
  for (std::size_t index = 0; index < playTaskTypeNames.size(); ++index) {
    if (text == playTaskTypeNames[index]) return static_cast<PlayTaskType>(index);
  }
  throw std::logic_error("Unrecognized PlayTaskType value: " + text);
}

std::ostream& operator<<(std::ostream& stream, PlayTaskType type) { return stream << typeName(type); }

PlayTask::PlayTask(std::uint32_t id, GameReleaseKey key, Optional<std::uint64_t> userId, std::uint64_t order,
                   Optional<std::string> executablePath, Optional<std::string> commandLineArgs,
                   Optional<std::string> label, PlayTaskType type, bool isPrimary)
    : gameReleaseKey_(std::move(key)),
      userId_(userId),
      order_(order),
      executablePath_(std::move(executablePath)),
      commandLineArgs_(std::move(commandLineArgs)),
      label_(std::move(label)),
      type_(type),
      isPrimary_(isPrimary),
      id_(id) {}

PlayTask::PlayTask(GameReleaseKey key, Optional<std::uint64_t> userId, std::uint64_t order,
                   Optional<std::string> executablePath, Optional<std::string> commandLineArgs,
                   Optional<std::string> label, PlayTaskType type, bool isPrimary)
    : PlayTask(0, std::move(key), userId, order, std::move(executablePath), std::move(commandLineArgs),
               std::move(label), type, isPrimary) {}

PlayTask::PlayTask(GameReleaseKey key, Optional<std::uint64_t> userId, std::uint64_t order)
    : PlayTask(0, std::move(key), userId, order, {}, {}, {}, PlayTaskType::Unknown, false) {}

bool PlayTask::exists(DatabaseSession& session) const {
  std::uint32_t count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(gameReleaseKey) FROM PlayTasks WHERE gameReleaseKey = :grk AND "
      "(userId = :userId OR userId IS NULL) AND \"order\" = :order;",
      keywords::bind(gameReleaseKey_.str(), "grk"), optionals::bindNullableValue(userId_, "userId"),
      keywords::bind(order_, "order"), into(count), now;
  return count != 0;
}

void PlayTask::remove(DatabaseSession& session) const {
  std::uint32_t changes = 0;
  if (userId_) {
    WriteStatement(session) << "DELETE FROM PlayTasks WHERE gameReleaseKey = :grk AND userId = :userId AND "
                               "\"order\" = :order; SELECT CHANGES();",
        keywords::bind(gameReleaseKey_.str(), "grk"), optionals::bindNullableValue(userId_, "userId"),
        keywords::bind(order_, "order"), into(changes), now;
  } else {
    WriteStatement(session) << "DELETE FROM PlayTasks WHERE gameReleaseKey = :grk AND userId IS NULL AND "
                               "\"order\" = :order; SELECT CHANGES();",
        keywords::bind(gameReleaseKey_.str(), "grk"), keywords::bind(order_, "order"), into(changes), now;
  }
  if (changes == 0) {
    throw GeneralDatabaseError(fmt::format(
        "No play task record found to delete under the release key '{}' and order '{}'.", gameReleaseKey_, order_));
  }
}

std::pair<DatabaseOperationResult, std::string> PlayTask::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >>
      "SELECT 1, pt.id AS id, ptt.[type] AS [type], ptlp.[executablePath] AS [executablePath], "
      "ptlp.[commandLineArgs] AS [commandLineArgs], ptlp.[label] AS [label], pt.isPrimary AS isPrimary, "
      "pt.userId AS userId FROM PlayTasks AS pt LEFT JOIN PlayTaskLaunchParameters AS ptlp ON pt.id = "
      "ptlp.playTaskId INNER JOIN PlayTaskTypes AS ptt ON pt.typeId = ptt.id WHERE pt.gameReleaseKey = :grk "
      "AND (pt.userId = :userId OR pt.userId IS NULL) AND \"order\" = :order;",
      keywords::bind(gameReleaseKey_.str(), "grk"), optionals::bindNullableValue(userId_, "userId"),
      keywords::bind(order_, "order"), now;
  auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Could not retrieve play task for user '{}', order '{}' and game '{}'.", userId_, order_,
                        gameReleaseKey_)};
  }
  const auto& row = records.row(0);
  const auto id = readColumn<std::uint32_t>(row, "id");
  auto userId = optionals::readNullableColumn<std::uint64_t>(row, "userId");
  auto executablePath = optionals::readNullableColumn<std::string>(row, "executablePath");
  auto commandLineArgs = optionals::readNullableColumn<std::string>(row, "commandLineArgs");
  auto label = optionals::readNullableColumn<std::string>(row, "label");
  const auto type = toPlayTaskType(readColumn<std::string>(row, "type"));
  const auto isPrimary = readColumn<bool>(row, "isPrimary");

  id_ = id;
  userId_ = userId;
  executablePath_ = std::move(executablePath);
  commandLineArgs_ = std::move(commandLineArgs);
  label_ = std::move(label);
  type_ = type;
  isPrimary_ = isPrimary;
  return {DatabaseOperationResult::Retrieved, {}};
}

std::pair<DatabaseOperationResult, std::string> PlayTask::store(DatabaseSession& session) const {
  if (type_ == PlayTaskType::Custom && (!userId_ || *userId_ == 0)) {
    return {DatabaseOperationResult::InvalidData, "Failed to store play task due to invalid user ID."};
  }
  if (gameReleaseKey_.platform() == fundamentals::known_platform::Unknown) {
    return {DatabaseOperationResult::InvalidData, "Failed to store play task due to invalid platform."};
  }
  if (type_ == PlayTaskType::Unknown) {
    return {DatabaseOperationResult::InvalidData, "Failed to store play task due to invalid play task type."};
  }
  if (gameReleaseKey_.platformProductId().empty()) {
    return {DatabaseOperationResult::InvalidData,
            fmt::format("Failed to store play task, order '{}' for user '{}' due to invalid platform product "
                        "identifier.",
                        order_, userId_)};
  }
  return exists(session) ? update(session) : insert(session);
}

std::pair<DatabaseOperationResult, std::string> PlayTask::insert(DatabaseSession& session) const {
  session << GameReleaseKeySerialisation(gameReleaseKey_);
  const auto user = effectiveUser(*this);
  if (user) session << UserSerialization(*user);

  const std::string type = typeName(type_);
  std::uint32_t changes = 0;
  WriteStatement statement(session);
  if (hasLaunchParameters(*this)) {
    statement << "INSERT OR IGNORE INTO PlayTaskTypes ([type]) VALUES (:insertType); "
                 "INSERT INTO PlayTasks (gameReleaseKey, userId, \"order\", typeId, isPrimary) VALUES (:grk, :userId, "
                 ":order, (SELECT id FROM PlayTaskTypes WHERE [type] = :selectType), :isPrimary); "
                 "INSERT OR ROLLBACK INTO PlayTaskLaunchParameters (executablePath, commandLineArgs, label, "
                 "playTaskId) VALUES (:executablePath, :commandLineArgs, :label, (SELECT LAST_INSERT_ROWID())); "
                 "SELECT CHANGES();";
  } else {
    statement << "INSERT OR IGNORE INTO PlayTaskTypes ([type]) VALUES (:insertType); "
                 "INSERT INTO PlayTasks (gameReleaseKey, userId, \"order\", typeId, isPrimary) VALUES (:grk, :userId, "
                 ":order, (SELECT id FROM PlayTaskTypes WHERE [type] = :selectType), :isPrimary); "
                 "SELECT CHANGES();";
  }
  statement, keywords::bind(type, "insertType"), keywords::bind(gameReleaseKey_.str(), "grk"),
      optionals::bindNullableValue(user, "userId"), keywords::bind(order_, "order"), keywords::bind(type, "selectType"),
      keywords::bind(isPrimary_, "isPrimary");
  if (hasLaunchParameters(*this)) {
    statement, optionals::bindNullableValue(executablePath_, "executablePath"),
        optionals::bindNullableValue(commandLineArgs_, "commandLineArgs"),
        optionals::bindNullableValue(label_, "label");
  }
  statement, into(changes), now;

  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("Failed to insert new play task for game '{}' of order '{}' and for user '{}'.",
                        gameReleaseKey_, order_, user)};
  }
  id_ = readPlayTaskId(session, *this, user);
  return {DatabaseOperationResult::Inserted, {}};
}

std::pair<DatabaseOperationResult, std::string> PlayTask::update(DatabaseSession& session) const {
  const auto user = effectiveUser(*this);
  const std::string type = typeName(type_);
  std::uint32_t changes = 0;
  {
    WriteStatement statement(session);
    if (user) {
      statement << "INSERT OR IGNORE INTO PlayTaskTypes ([type]) VALUES (:insertType); "
                   "UPDATE PlayTasks SET typeId = (SELECT id FROM PlayTaskTypes WHERE [type] = :selectType), "
                   "isPrimary = :isPrimary WHERE gameReleaseKey = :grk AND userId = :userId AND \"order\" = :order; "
                   "SELECT CHANGES();",
          keywords::bind(type, "insertType"), keywords::bind(type, "selectType"),
          keywords::bind(isPrimary_, "isPrimary"), keywords::bind(gameReleaseKey_.str(), "grk"),
          keywords::bind(*user, "userId"), keywords::bind(order_, "order"), into(changes), now;
    } else {
      statement << "INSERT OR IGNORE INTO PlayTaskTypes ([type]) VALUES (:insertType); "
                   "UPDATE PlayTasks SET typeId = (SELECT id FROM PlayTaskTypes WHERE [type] = :selectType), "
                   "isPrimary = :isPrimary WHERE gameReleaseKey = :grk AND userId IS NULL AND \"order\" = :order; "
                   "SELECT CHANGES();",
          keywords::bind(type, "insertType"), keywords::bind(type, "selectType"),
          keywords::bind(isPrimary_, "isPrimary"), keywords::bind(gameReleaseKey_.str(), "grk"),
          keywords::bind(order_, "order"), into(changes), now;
    }
  }
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("No records modified when updating play tasks for user '{user}', game '{grk}' and order "
                        "'{order}'.",
                        fmt::arg("user", user), fmt::arg("grk", gameReleaseKey_), fmt::arg("order", order_))};
  }
  if (hasLaunchParameters(*this)) {
    WriteStatement statement(session);
    if (user) {
      statement << "INSERT OR REPLACE INTO PlayTaskLaunchParameters (executablePath, commandLineArgs, label, "
                   "playTaskId) VALUES (:executablePath, :commandLineArgs, :label, (SELECT id FROM PlayTasks WHERE "
                   "gameReleaseKey = :grk AND userId = :userId AND \"order\" = :order));",
          optionals::bindNullableValue(executablePath_, "executablePath"),
          optionals::bindNullableValue(commandLineArgs_, "commandLineArgs"),
          optionals::bindNullableValue(label_, "label"), keywords::bind(gameReleaseKey_.str(), "grk"),
          keywords::bind(*user, "userId"), keywords::bind(order_, "order"), now;
    } else {
      statement << "INSERT OR REPLACE INTO PlayTaskLaunchParameters (executablePath, commandLineArgs, label, "
                   "playTaskId) VALUES (:executablePath, :commandLineArgs, :label, (SELECT id FROM PlayTasks WHERE "
                   "gameReleaseKey = :grk AND userId IS NULL AND \"order\" = :order));",
          optionals::bindNullableValue(executablePath_, "executablePath"),
          optionals::bindNullableValue(commandLineArgs_, "commandLineArgs"),
          optionals::bindNullableValue(label_, "label"), keywords::bind(gameReleaseKey_.str(), "grk"),
          keywords::bind(order_, "order"), now;
    }
  }
  return {DatabaseOperationResult::Updated, {}};
}

void PlayTask::entityChanged() const {
  communication::message_queues::pushProductSettingsChangedForGrk(gameReleaseKey_);
}

std::ostream& operator<<(std::ostream& stream, const PlayTask& task) { return stream << fmt::format("{}", task); }

std::unordered_map<GameReleaseKey, PlayTasks> allPlayTasksFor(DatabaseSession& session, std::uint64_t userId) {
  ReadStatement statement(session);
  statement >>
      "SELECT 1, pt.id AS id, ptt.type AS type, ptlp.executablePath AS executablePath, "
      "ptlp.commandLineArgs AS commandLineArgs, ptlp.label AS label, pt.\"order\" AS \"order\", pt.isPrimary "
      "AS isPrimary, pt.gameReleaseKey AS gameReleaseKey, pt.userId AS userId FROM PlayTasks AS pt LEFT JOIN "
      "PlayTaskLaunchParameters AS ptlp ON pt.id = ptlp.playTaskId INNER JOIN PlayTaskTypes AS ptt ON "
      "pt.typeId = ptt.id WHERE pt.userId = :userId OR pt.userId IS NULL;",
      keywords::bind(userId, "userId"), now;
  auto records = statement.records();
  std::unordered_map<GameReleaseKey, PlayTasks> tasks;
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    const auto& row = records.row(index);
    GameReleaseKey key(readColumn<std::string>(row, "gameReleaseKey"));
    auto task = internals::playTaskFromRow(row, key);
    tasks[key].insert(std::move(task));
  }
  return tasks;
}

bool hasPlayTaskFor(DatabaseSession& session, const GameReleaseKey& key, std::uint64_t userId) {
  std::uint32_t count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(gameReleaseKey) FROM PlayTasks WHERE gameReleaseKey = :grk AND userId = "
      ":userId;",
      keywords::bind(key.str(), "grk"), keywords::bind(userId, "userId"), into(count), now;
  return count != 0;
}

PlayTask primaryPlayTask(DatabaseSession& session, const GameReleaseKey& key, std::uint64_t userId) {
  // Rows marked primary come first, the user's own before shared ones, so that the user's
  // choice decides whenever several candidates exist.
  ReadStatement statement(session);
  statement >>
      "SELECT 1, pt.id AS id, ptt.[type] AS [type], pt.\"order\" AS \"order\", ptlp.[executablePath] AS "
      "[executablePath], ptlp.[commandLineArgs] AS [commandLineArgs], ptlp.[label] AS [label], pt.isPrimary "
      "AS isPrimary, pt.userId AS [userId] FROM PlayTasks AS pt LEFT JOIN PlayTaskLaunchParameters AS ptlp "
      "ON pt.id = ptlp.playTaskId INNER JOIN PlayTaskTypes AS ptt ON pt.typeId = ptt.id WHERE "
      "(pt.gameReleaseKey = :grk0 AND (pt.userId = :userId OR pt.userId IS NULL) AND pt.isPrimary = true) OR "
      "(pt.gameReleaseKey = :grk1 AND pt.userId IS NULL AND pt.isPrimary = false AND ptt.\"type\" = "
      ":taskType) ORDER BY pt.isPrimary DESC, pt.userId IS NULL, pt.id;",
      keywords::bind(key.str(), "grk0"), keywords::bind(userId, "userId"), keywords::bind(key.str(), "grk1"),
      keywords::bind(typeName(PlayTaskType::BuiltInPrimary), "taskType"), now;
  auto records = statement.records();
  if (records.rowCount() == 0) {
    throw error_handling::TracedError(
        fmt::format("Could not retrieve primary play task for user '{}' and game '{}'.", userId, key));
  }
  PlayTask first = internals::playTaskFromRow(records.row(0), key);
  if (records.rowCount() == 2) {
    PlayTask second = internals::playTaskFromRow(records.row(1), key);
    if (second.type() == PlayTaskType::Custom) return second;
  }
  if (first.type() == PlayTaskType::BuiltInPrimary || first.isPrimary()) {
    first.setPrimary(true);
    return first;
  }
  throw error_handling::TracedError(
      fmt::format("Could not retrieve a built-in primary play task for user '{}' and game '{}'.", userId, key));
}

namespace internals {

PlayTask playTaskFromRow(const Poco::Data::Row& row, const GameReleaseKey& key) {
  return PlayTask(readColumn<std::uint32_t>(row, "id"), key,
                  optionals::readNullableColumn<std::uint64_t>(row, "userId"), readColumn<std::uint32_t>(row, "order"),
                  optionals::readNullableColumn<std::string>(row, "executablePath"),
                  optionals::readNullableColumn<std::string>(row, "commandLineArgs"),
                  optionals::readNullableColumn<std::string>(row, "label"),
                  toPlayTaskType(readColumn<std::string>(row, "type")), readColumn<bool>(row, "isPrimary"));
}

}  // namespace internals
}  // namespace tavrel::sql_fundamentals

std::size_t std::hash<tavrel::sql_fundamentals::PlayTask>::operator()(
    const tavrel::sql_fundamentals::PlayTask& task) const {
  return std::hash<std::string>{}(task.gameReleaseKey().str()) ^ task.userId().value_or(0) ^ task.order();
}

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::sql_fundamentals::PlayTaskType>::toValueName(
    const sql_fundamentals::PlayTaskType& type) {
  return nameInSequence("PlayTaskType", tavrel::sql_fundamentals::playTaskTypeNames, type);
}

auto fmt::formatter<tavrel::sql_fundamentals::PlayTask>::format(const tavrel::sql_fundamentals::PlayTask& task,
                                                                format_context& context) const
    -> decltype(context.out()) {
  const std::string text = fmt::format(
      "id ({}), key ({}), user ID ({}), order ({}), executable path ({}), command line arguments ({}), label ({}), "
      "type ({}), is primary task ({})",
      task.id(), task.gameReleaseKey(), task.userId(), task.order(), task.executablePath(), task.commandLineArgs(),
      task.label(),
      tavrel::fundamentals::enum_traits::EnumTraits<tavrel::sql_fundamentals::PlayTaskType>::toValueName(task.type()),
      task.isPrimary());
  return fmt::formatter<std::string_view>::format(text, context);
}
