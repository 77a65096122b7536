#include "sql_fundamentals/user_play_tasks.h"

#include <algorithm>
#include <vector>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/container_algorithms.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::sql_fundamentals {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using keywords::now;

namespace {

bool hasLabel(const PlayTask& task, const std::string& label) { return task.label() && *task.label() == label; }

}  // namespace

UserPlayTasks::UserPlayTasks(GameReleaseKey key, std::uint64_t userId) : key_(std::move(key)), userId_(userId) {}

UserPlayTasks::UserPlayTasks(GameReleaseKey key, std::uint64_t userId, PlayTasks tasks)
    : key_(std::move(key)), userId_(userId), tasks_(std::move(tasks)) {}

void UserPlayTasks::verifyPlayTask(const PlayTask& task) const {
  if (task.gameReleaseKey() != key_) {
    throw error_handling::TracedError("Added play task's game release key mismatches collection's key.");
  }
  if (task.userId() && *task.userId() != userId_) {
    throw error_handling::TracedError("Added play task's user ID mismatches collection's user ID.");
  }
}

void UserPlayTasks::append(PlayTask task) {
  verifyPlayTask(task);
  task.setOrder(tasks_.size() + 1);
  tasks_.insert(std::move(task));
}

void UserPlayTasks::insert(PlayTask task) {
  verifyPlayTask(task);
  const auto held = tasks_.find(task);
  if (held == tasks_.end()) {
    tasks_.insert(std::move(task));
    return;
  }
  const bool newIsCustom = task.type() == PlayTaskType::Custom;
  const bool heldIsCustom = held->type() == PlayTaskType::Custom;
  if (newIsCustom && !heldIsCustom) {
    task.setOrder(tasks_.size() + 1);
    tasks_.insert(std::move(task));
    return;
  }
  if (!newIsCustom && heldIsCustom) {
    PlayTask moved = *held;
    verifyPlayTask(moved);
    moved.setOrder(tasks_.size() + 1);
    tasks_.insert(std::move(moved));
    tasks_.erase(task);
    tasks_.insert(std::move(task));
    return;
  }
  tasks_.erase(held);
  tasks_.insert(std::move(task));
}

void UserPlayTasks::erase(const PlayTask& task) { tasks_.erase(task); }

bool UserPlayTasks::contains(const PlayTask& task) const { return tasks_.contains(task); }

void UserPlayTasks::eraseAll() { tasks_.clear(); }

void UserPlayTasks::markPrimary(const std::string& label) {
  const auto target =
      std::find_if(tasks_.begin(), tasks_.end(), [&](const PlayTask& task) { return hasLabel(task, label); });
  if (target == tasks_.end()) {
    throw error_handling::TracedError(fmt::format("The play-task '{}' was not found to make it primary.", label));
  }
  PlayTask chosen = *target;
  // Every other primary task is demoted, so that the collection never holds two: a shared and a
  // user's task may both be marked in the database, which the triggers do not catch.
  std::vector<PlayTask> demoted;
  for (const auto& task : tasks_) {
    if (task.isPrimary() && !(task == chosen)) demoted.push_back(task);
  }
  for (auto& task : demoted) {
    tasks_.erase(task);
    task.setPrimary(false);
    insert(std::move(task));
  }
  tasks_.erase(chosen);
  chosen.setPrimary(true);
  insert(std::move(chosen));
}

const PlayTask& UserPlayTasks::playTask(const std::string& label) const {
  const auto found =
      std::find_if(tasks_.begin(), tasks_.end(), [&](const PlayTask& task) { return hasLabel(task, label); });
  if (found == tasks_.end()) throw error_handling::TracedError(fmt::format("The play-task '{}' was not found.", label));
  return *found;
}

std::pair<DatabaseOperationResult, std::string> UserPlayTasks::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >>
      "SELECT 1, pt.id AS id, ptt.[type] AS [type], ptlp.[executablePath] AS [executablePath], "
      "ptlp.[commandLineArgs] AS [commandLineArgs], ptlp.[label] AS [label], pt.\"order\" AS \"order\", "
      "pt.isPrimary AS isPrimary, pt.userId AS userId FROM PlayTasks AS pt LEFT JOIN PlayTaskLaunchParameters "
      "AS ptlp ON pt.id = ptlp.playTaskId INNER JOIN PlayTaskTypes AS ptt ON pt.typeId = ptt.id WHERE "
      "pt.gameReleaseKey = :grk AND (pt.userId = :userId OR pt.userId IS NULL);",
      keywords::bind(key_.str(), "grk"), keywords::bind(userId_, "userId"), now;
  auto records = statement.records();
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    tasks_.insert(internals::playTaskFromRow(records.row(index), key_));
  }
  return {DatabaseOperationResult::Retrieved, {}};
}

std::pair<DatabaseOperationResult, std::string> UserPlayTasks::store(DatabaseSession& session) const {
  const bool needsUser = std::any_of(tasks_.begin(), tasks_.end(), [](const PlayTask& task) {
    return task.type() == PlayTaskType::Custom || task.type() == PlayTaskType::Unknown;
  });
  if (userId_ == 0 && needsUser) {
    return {DatabaseOperationResult::InvalidData, "Failed to store user play tasks due to invalid user ID."};
  }
  if (key_.platform() == fundamentals::known_platform::Unknown) {
    return {DatabaseOperationResult::InvalidData, "Failed to store user play tasks due to invalid platform."};
  }

  UserPlayTasks stored(key_, userId_);
  session >> stored;
  for (const auto& task : fundamentals::container_algorithms::setDifference(stored.tasks_, tasks_)) {
    deleteEntry(session, task);
  }

  // A task that loses its primary flag is written before the one that gains it, since the
  // triggers refuse a second primary task of one user.
  std::vector<const PlayTask*> ordinary;
  std::vector<const PlayTask*> primary;
  for (const auto& task : tasks_) (task.isPrimary() ? primary : ordinary).push_back(&task);
  std::reverse(ordinary.begin(), ordinary.end());
  for (const auto* task : ordinary) session << *task;
  for (const auto* task : primary) session << *task;
  return {DatabaseOperationResult::Updated, {}};
}

void UserPlayTasks::remove(DatabaseSession& session) const {
  WriteStatement(session)
      << "DELETE FROM PlayTasks WHERE gameReleaseKey = :grk AND (userId = :userId OR userId IS NULL)",
      keywords::bind(key_.str(), "grk"), keywords::bind(userId_, "userId"), now;
}

}  // namespace tavrel::sql_fundamentals
