#include "sql_fundamentals/user_play_tasks.h"

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "tests/support/thrown_message.h"

namespace tavrel::sql_fundamentals {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::nullopt;
using fundamentals::Optional;
using namespace Poco::Data::Keywords;
using test_support::messageOf;

const GameReleaseKey taskGame("zarn_42");

PlayTask task(Optional<std::uint64_t> user, std::uint64_t order, PlayTaskType type, std::string label,
              bool primary = false) {
  return PlayTask(taskGame, user, order, "/games/" + label, nullopt, label, type, primary);
}

const PlayTask& held(const UserPlayTasks& tasks, const PlayTask& lookup) { return *tasks.playTasks().find(lookup); }

TEST(UserPlayTasksEditingTest, AppendNumbersTheTaskAfterTheHeldOnes) {
  UserPlayTasks tasks(taskGame, 7);
  for (const char* label : {"a", "b", "c"}) tasks.append(task(7, 99, PlayTaskType::Custom, label));
  tasks.append(task(7, 1, PlayTaskType::Custom, "d"));
  EXPECT_EQ(tasks.playTask("d").order(), 4u);

  tasks.erase(PlayTask(taskGame, 7, 1));
  tasks.append(task(7, 1, PlayTaskType::Custom, "e"));  // order 4 is held already
  EXPECT_EQ(tasks.playTasks().size(), 3u);
  EXPECT_EQ(messageOf<error_handling::TracedError>([&] { tasks.playTask("e"); }), "The play-task 'e' was not found.");
}

TEST(UserPlayTasksEditingTest, BuiltInTasksKeepTheirPlacesAndCustomTasksMoveToTheEnd) {
  UserPlayTasks tasks(taskGame, 7);
  tasks.insert(task(7, 1, PlayTaskType::BuiltIn, "first"));
  tasks.insert(task(7, 2, PlayTaskType::BuiltIn, "built-in"));
  tasks.insert(task(7, 2, PlayTaskType::Custom, "custom"));
  EXPECT_EQ(tasks.playTask("built-in").order(), 2u);
  EXPECT_EQ(tasks.playTask("custom").order(), 3u);

  UserPlayTasks other(taskGame, 7);
  other.insert(task(7, 1, PlayTaskType::BuiltIn, "first"));
  other.insert(task(7, 2, PlayTaskType::Custom, "custom"));
  other.insert(task(7, 2, PlayTaskType::BuiltIn, "built-in"));
  EXPECT_EQ(other.playTask("built-in").order(), 2u);
  EXPECT_EQ(other.playTask("custom").order(), 3u);

  other.insert(task(7, 2, PlayTaskType::BuiltIn, "replaced"));
  EXPECT_EQ(other.playTask("replaced").order(), 2u);
  EXPECT_EQ(other.playTasks().size(), 3u);

  other.insert(task(nullopt, 1, PlayTaskType::BuiltIn, "shared"));
  EXPECT_EQ(other.playTasks().size(), 4u);
  EXPECT_TRUE(other.contains(PlayTask(taskGame, nullopt, 1)));
  other.eraseAll();
  EXPECT_TRUE(other.playTasks().empty());
}

TEST(UserPlayTasksEditingTest, TasksOfAnotherReleaseOrUserAreRefused) {
  UserPlayTasks tasks(taskGame, 7);
  EXPECT_EQ(
      messageOf<error_handling::TracedError>([&] { tasks.verifyPlayTask(PlayTask(GameReleaseKey("zarn_43"), 7, 1)); }),
      "Added play task's game release key mismatches collection's key.");
  EXPECT_EQ(messageOf<error_handling::TracedError>([&] { tasks.append(task(8, 1, PlayTaskType::Custom, "x")); }),
            "Added play task's user ID mismatches collection's user ID.");
  EXPECT_NO_THROW(tasks.verifyPlayTask(PlayTask(taskGame, nullopt, 1)));
  EXPECT_TRUE(tasks.playTasks().empty());
}

TEST(UserPlayTasksEditingTest, MarkingPrimaryMovesTheFlagOnly) {
  UserPlayTasks tasks(taskGame, 7);
  tasks.insert(task(nullopt, 1, PlayTaskType::BuiltInPrimary, "A", true));
  tasks.insert(task(7, 2, PlayTaskType::Custom, "B"));
  EXPECT_EQ(messageOf<error_handling::TracedError>([&] { tasks.markPrimary("C"); }),
            "The play-task 'C' was not found to make it primary.");
  EXPECT_TRUE(tasks.playTask("A").isPrimary());

  tasks.markPrimary("B");
  EXPECT_FALSE(tasks.playTask("A").isPrimary());
  EXPECT_EQ(tasks.playTask("A").type(), PlayTaskType::BuiltInPrimary);
  EXPECT_TRUE(tasks.playTask("B").isPrimary());
  EXPECT_EQ(tasks.playTask("B").order(), 2u);
}

TEST(UserPlayTasksEditingTest, MarkingPrimaryDemotesEveryOtherPrimaryTask) {
  UserPlayTasks tasks(taskGame, 7);
  tasks.insert(task(nullopt, 1, PlayTaskType::BuiltIn, "A", true));
  tasks.insert(task(7, 2, PlayTaskType::Custom, "B", true));
  tasks.insert(task(7, 3, PlayTaskType::Custom, "C"));
  tasks.markPrimary("C");
  int primaries = 0;
  for (const auto& held : tasks.playTasks()) primaries += held.isPrimary();
  EXPECT_EQ(primaries, 1);
  EXPECT_TRUE(tasks.playTask("C").isPrimary());
}

class UserPlayTasksTest : public test_fixtures::ProductTablesTest {
protected:
  UserPlayTasks stored(std::uint64_t user) {
    UserPlayTasks tasks(taskGame, user);
    session >> tasks;
    return tasks;
  }
};

TEST_F(UserPlayTasksTest, StoreWritesTheCollectionAndDeletesWhatItNoLongerHolds) {
  UserPlayTasks tasks(taskGame, 7);
  tasks.insert(task(nullopt, 1, PlayTaskType::BuiltInPrimary, "play", true));
  tasks.insert(task(nullopt, 2, PlayTaskType::BuiltIn, "tools"));
  tasks.append(task(7, 0, PlayTaskType::Custom, "mine"));
  EXPECT_EQ(tasks.store(session).first, DatabaseOperationResult::Updated);

  auto read = stored(7);
  EXPECT_EQ(read.playTasks(), tasks.playTasks());
  EXPECT_EQ(read.playTask("mine").userId(), Optional<std::uint64_t>(7));
  EXPECT_EQ(stored(8).playTasks().size(), 2u);

  read.erase(PlayTask(taskGame, nullopt, 2));
  read.markPrimary("mine");
  session << read;
  const auto again = stored(7);
  EXPECT_EQ(again.playTasks().size(), 2u);
  EXPECT_TRUE(again.playTask("mine").isPrimary());
  EXPECT_FALSE(again.playTask("play").isPrimary());
  EXPECT_EQ(primaryPlayTask(session, taskGame, 7).label(), Optional<std::string>("mine"));
}

TEST_F(UserPlayTasksTest, RetrieveKeepsHeldTasksAndAddsTheOthers) {
  UserPlayTasks tasks(taskGame, 7);
  tasks.insert(task(nullopt, 1, PlayTaskType::BuiltIn, "play"));
  tasks.insert(task(nullopt, 2, PlayTaskType::BuiltIn, "tools"));
  session << tasks;

  UserPlayTasks local(taskGame, 7);
  local.insert(task(nullopt, 1, PlayTaskType::BuiltIn, "local"));
  EXPECT_EQ(local.retrieve(session).first, DatabaseOperationResult::Retrieved);
  EXPECT_EQ(held(local, PlayTask(taskGame, nullopt, 1)).label(), Optional<std::string>("local"));
  EXPECT_EQ(held(local, PlayTask(taskGame, nullopt, 2)).label(), Optional<std::string>("tools"));
}

TEST_F(UserPlayTasksTest, SharedCollectionsRefuseCustomTasksAndUnknownReleasesAreRefused) {
  UserPlayTasks custom(taskGame, 0, {task(nullopt, 1, PlayTaskType::Custom, "x")});
  EXPECT_EQ(custom.store(session),
            std::make_pair(DatabaseOperationResult::InvalidData,
                           std::string("Failed to store user play tasks due to invalid user ID.")));
  UserPlayTasks unknown(GameReleaseKey(), 7);
  EXPECT_EQ(unknown.store(session),
            std::make_pair(DatabaseOperationResult::InvalidData,
                           std::string("Failed to store user play tasks due to invalid platform.")));

  UserPlayTasks builtIn(taskGame, 0, {task(nullopt, 1, PlayTaskType::BuiltInPrimary, "play", true)});
  session << builtIn;
  EXPECT_EQ(stored(0).playTasks().size(), 1u);
}

TEST_F(UserPlayTasksTest, StoringAnEmptyCollectionOrRemovingItDeletesTheUsersAndTheSharedTasks) {
  UserPlayTasks tasks(taskGame, 7);
  tasks.insert(task(nullopt, 1, PlayTaskType::BuiltIn, "play"));
  tasks.append(task(7, 0, PlayTaskType::Custom, "mine"));
  session << tasks;
  UserPlayTasks theirs(taskGame, 8);
  theirs.insert(task(8, 5, PlayTaskType::Custom, "theirs"));
  session << theirs;

  session << UserPlayTasks(taskGame, 7);
  EXPECT_TRUE(stored(7).playTasks().empty());
  EXPECT_EQ(stored(8).playTasks().size(), 1u);

  deleteEntry(session, UserPlayTasks(taskGame, 8));
  EXPECT_TRUE(stored(8).playTasks().empty());
  EXPECT_NO_THROW(deleteEntry(session, UserPlayTasks(GameReleaseKey("steam_1"), 8)));
}

TEST_F(UserPlayTasksTest, ATaskTheDatabaseRefusesStopsTheStore) {
  UserPlayTasks shared(taskGame, 0, {task(nullopt, 1, PlayTaskType::BuiltIn, "play")});
  session << shared;
  // The user's custom task claims the order of the shared task.
  UserPlayTasks tasks(taskGame, 7,
                      {task(nullopt, 1, PlayTaskType::BuiltIn, "play"), task(7, 1, PlayTaskType::Custom, "x")});
  EXPECT_THROW(session << tasks, GeneralDatabaseError);
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
