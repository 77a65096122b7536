#pragma once
// `UserPlayTasks` is every play task of one release that one user can start: the user's own
// custom tasks and the release's shared tasks, read, edited in memory and stored back as one
// entity. Storing makes the database hold exactly the collection's tasks for that release and
// user, deleting stored tasks the collection no longer holds. A collection of user 0 stands
// for the shared tasks alone.
//
//   UserPlayTasks tasks(key, userId);
//   session >> tasks;
//   tasks.append(PlayTask(key, userId, 0, path, args, "Editor", PlayTaskType::Custom, false));
//   tasks.markPrimary("Editor");
//   session << tasks;

#include <cstdint>
#include <string>
#include <utility>

#include "fundamentals/game_release_key.h"
#include "sql_fundamentals/play_task.h"

namespace tavrel::sql_fundamentals {

class UserPlayTasks : public Entity {
public:
  UserPlayTasks(fundamentals::GameReleaseKey key, std::uint64_t userId);
  // Takes the tasks as they are, unchecked.
  UserPlayTasks(fundamentals::GameReleaseKey key, std::uint64_t userId, PlayTasks tasks);

  // Throws `TracedError` for a task of another release or of another user; a task without a
  // user is accepted.
  void verifyPlayTask(const PlayTask& task) const;
  // Adds the task as the last one (its order becomes the number of held tasks plus one); a held
  // task with that order and user keeps its place and the new one is dropped.
  void append(PlayTask task);
  // Adds the task, or puts it in place of the held task of its order and user. A custom task
  // never displaces a built-in one: the custom task goes to the end instead.
  void insert(PlayTask task);
  void erase(const PlayTask& task);
  bool contains(const PlayTask& task) const;
  // Removes every held task; the database is untouched until `store`.
  void eraseAll();

  const fundamentals::GameReleaseKey& key() const { return key_; }
  std::uint64_t userId() const { return userId_; }
  const PlayTasks& playTasks() const { return tasks_; }

  // Makes the task with the label the only primary one held; throws `TracedError` when no held
  // task has the label.
  void markPrimary(const std::string& label);
  // Throws `TracedError` when no held task has the label.
  const PlayTask& playTask(const std::string& label) const;

  // Adds the stored tasks of the user and the shared ones; held tasks stay as they are.
  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // Deletes the stored tasks that are not held, then writes the held ones, the tasks that are
  // not primary first.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // Deletes the user's tasks and the release's shared tasks.
  void remove(DatabaseSession& session) const override;

private:
  fundamentals::GameReleaseKey key_;
  std::uint64_t userId_;
  PlayTasks tasks_;
};

}  // namespace tavrel::sql_fundamentals
