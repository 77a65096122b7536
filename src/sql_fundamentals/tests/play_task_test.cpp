#include "sql_fundamentals/play_task.h"

#include <gtest/gtest.h>

#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::sql_fundamentals {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::nullopt;
using namespace Poco::Data::Keywords;

const GameReleaseKey key("zarn_42");

PlayTask shared(std::uint64_t order, std::string label, PlayTaskType type = PlayTaskType::BuiltIn,
                bool primary = false) {
  return PlayTask(key, nullopt, order, "/games/42/" + label, "--" + label, label, type, primary);
}

PlayTask custom(std::uint64_t user, std::uint64_t order, std::string label, bool primary = false) {
  return PlayTask(key, user, order, "/home/linked/" + label, nullopt, label, PlayTaskType::Custom, primary);
}

class PlayTaskTest : public test_fixtures::ProductTablesTest {};

TEST(PlayTaskValuesTest, TextFormEqualityHashAndTypeNames) {
  EXPECT_EQ(fmt::format("{}", PlayTask(key, nullopt, 1)),
            "id (0), key (zarn_42), user ID (<NULL>), order (1), executable path (<NULL>), command line arguments "
            "(<NULL>), label (<NULL>), type (Unknown), is primary task (false)");
  EXPECT_EQ(fmt::format("{}", custom(7, 2, "a", true)),
            "id (0), key (zarn_42), user ID (7), order (2), executable path (/home/linked/a), command line arguments "
            "(<NULL>), label (a), type (Custom), is primary task (true)");

  const PlayTask a = shared(1, "a", PlayTaskType::BuiltInPrimary, true);
  const PlayTask b = shared(1, "b", PlayTaskType::BuiltIn, false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<PlayTask>{}(a), std::hash<PlayTask>{}(b));
  EXPECT_NE(PlayTask(key, 7, 1), PlayTask(key, 8, 1));
  EXPECT_NE(PlayTask(key, 7, 1), PlayTask(key, nullopt, 1));

  EXPECT_EQ(toPlayTaskType("BuiltInPrimary"), PlayTaskType::BuiltInPrimary);
  try {
    toPlayTaskType("builtinprimary");
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unrecognized PlayTaskType value: builtinprimary");
  }
  EXPECT_THROW(fundamentals::enum_traits::EnumTraits<PlayTaskType>::toValueName(static_cast<PlayTaskType>(9)),
               std::logic_error);
}

TEST_F(PlayTaskTest, InvalidTasksAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    PlayTask task;
    std::string message;
  };
  const std::vector<Case> cases{
      {PlayTask(key, 0, 1, "x", nullopt, "x", PlayTaskType::Custom, false),
       "Failed to store play task due to invalid user ID."},
      {PlayTask(key, nullopt, 1, "x", nullopt, "x", PlayTaskType::Custom, false),
       "Failed to store play task due to invalid user ID."},
      {PlayTask(GameReleaseKey(), nullopt, 1, "x", nullopt, "x", PlayTaskType::BuiltIn, false),
       "Failed to store play task due to invalid platform."},
      {PlayTask(key, nullopt, 1), "Failed to store play task due to invalid play task type."},
  };
  for (const auto& [task, message] : cases) {
    EXPECT_EQ(task.store(session), std::make_pair(DatabaseOperationResult::InvalidData, message)) << message;
    EXPECT_THROW(session << task, GeneralDatabaseError);
  }
  EXPECT_EQ(rowsIn("ReleaseKeys"), 0);
  EXPECT_EQ(rowsIn("PlayTasks"), 0);
}

TEST_F(PlayTaskTest, ACustomTaskIsInsertedWithItsUserAndParametersAndReadBack) {
  const PlayTask task = custom(7, 1, "editor");
  EXPECT_EQ(task.store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_NE(task.id(), 0u);
  EXPECT_TRUE(UserSerialization(7).exists(session));
  EXPECT_EQ(rowsIn("PlayTaskLaunchParameters"), 1);

  PlayTask read(key, 7, 1);
  session >> read;
  EXPECT_EQ(read.id(), task.id());
  EXPECT_EQ(read.userId(), std::optional<std::uint64_t>(7));
  EXPECT_EQ(read.executablePath(), std::optional<std::string>("/home/linked/editor"));
  EXPECT_FALSE(read.commandLineArgs());
  EXPECT_EQ(read.label(), std::optional<std::string>("editor"));
  EXPECT_EQ(read.type(), PlayTaskType::Custom);
  EXPECT_FALSE(read.isPrimary());
}

TEST_F(PlayTaskTest, ANonCustomTaskIsStoredSharedWhateverUserItCarries) {
  const PlayTask task(key, 7, 1, "/games/42/run", nullopt, "Play", PlayTaskType::BuiltIn, false);
  EXPECT_EQ(task.store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_FALSE(UserSerialization(7).exists(session));
  EXPECT_TRUE(PlayTask(key, 7, 1).exists(session));
  EXPECT_TRUE(PlayTask(key, nullopt, 1).exists(session));

  const PlayTask changed(key, 7, 1, "/games/42/run2", nullopt, "Play", PlayTaskType::BuiltInPrimary, true);
  EXPECT_EQ(changed.store(session).first, DatabaseOperationResult::Updated);
  PlayTask read(key, nullopt, 1);
  session >> read;
  EXPECT_FALSE(read.userId());
  EXPECT_EQ(read.type(), PlayTaskType::BuiltInPrimary);
  EXPECT_TRUE(read.isPrimary());
  EXPECT_EQ(read.executablePath(), std::optional<std::string>("/games/42/run2"));
}

TEST_F(PlayTaskTest, UpdatesKeepOrReplaceTheLaunchParameters) {
  session << shared(1, "play");
  session << PlayTask(key, nullopt, 1, nullopt, nullopt, nullopt, PlayTaskType::BuiltIn, true);
  PlayTask kept(key, nullopt, 1);
  session >> kept;
  EXPECT_EQ(kept.executablePath(), std::optional<std::string>("/games/42/play"));
  EXPECT_TRUE(kept.isPrimary());

  session << PlayTask(key, nullopt, 1, nullopt, nullopt, "Renamed", PlayTaskType::BuiltIn, true);
  PlayTask replaced(key, nullopt, 1);
  session >> replaced;
  EXPECT_FALSE(replaced.executablePath());
  EXPECT_FALSE(replaced.commandLineArgs());
  EXPECT_EQ(replaced.label(), std::optional<std::string>("Renamed"));
  EXPECT_EQ(rowsIn("PlayTaskLaunchParameters"), 1);
}

TEST_F(PlayTaskTest, ATaskWithoutParametersHasNoParametersRow) {
  session << PlayTask(key, nullopt, 1, nullopt, nullopt, nullopt, PlayTaskType::BuiltInPrimary, true);
  EXPECT_EQ(rowsIn("PlayTaskLaunchParameters"), 0);
  PlayTask read(key, nullopt, 1);
  session >> read;
  EXPECT_FALSE(read.executablePath());
  EXPECT_FALSE(read.label());
}

TEST_F(PlayTaskTest, ACustomTaskAtAnOrderHeldByASharedTaskModifiesNothing) {
  session << shared(1, "play");
  EXPECT_EQ(custom(7, 1, "mine").store(session),
            std::make_pair(DatabaseOperationResult::NoRecordsModified,
                           std::string("No records modified when updating play tasks for user '7', game 'zarn_42' "
                                       "and order '1'.")));
  PlayTask read(key, nullopt, 1);
  session >> read;
  EXPECT_EQ(read.label(), std::optional<std::string>("play"));
}

TEST_F(PlayTaskTest, TheTriggersRefuseASecondPrimaryTaskOfOneUser) {
  session << custom(7, 1, "a", true);
  EXPECT_THROW(session << custom(7, 2, "b", true), GeneralDatabaseError);
  EXPECT_FALSE(PlayTask(key, 7, 2).exists(session));
}

TEST_F(PlayTaskTest, RetrieveOfAMissingTaskAndRemoveMatchingTheUserExactly) {
  PlayTask missing(key, 7, 3);
  EXPECT_EQ(missing.retrieve(session),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Could not retrieve play task for user '7', order '3' and game 'zarn_42'.")));

  session << shared(1, "play");
  try {
    PlayTask(key, 7, 1).remove(session);
    FAIL();
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "No play task record found to delete under the release key 'zarn_42' and order '1'.");
  }
  session << custom(7, 2, "mine");
  deleteEntry(session, PlayTask(key, 7, 2));
  deleteEntry(session, PlayTask(key, nullopt, 1));
  EXPECT_EQ(rowsIn("PlayTasks"), 0);
  EXPECT_EQ(rowsIn("PlayTaskLaunchParameters"), 0);
}

TEST_F(PlayTaskTest, StoredTasksAnnounceAChangeOfProductSettings) {
  using communication::MessageQueueId;
  auto& registry = communication::MessageQueuesRegistry::Instance();
  auto queue = registry.registerQueue<communication::GameDataChangedEvent>(MessageQueueId::GameDataChanged);
  session << shared(1, "play");
  session << shared(1, "play");
  registry.unregisterQueue(MessageQueueId::GameDataChanged);

  for (int store = 0; store < 2; ++store) {
    const auto event = queue->tryPop();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->keys, std::set{key});
    EXPECT_EQ(event->reasons, std::set{client_base::GameDataChangedReason::ProductSettingsChanged});
  }
  EXPECT_FALSE(queue->tryPop());
}

TEST_F(PlayTaskTest, QueriesSeeTheUsersOwnAndTheSharedTasks) {
  const GameReleaseKey other("steam_5");
  session << shared(1, "play") << custom(7, 2, "mine") << custom(8, 2, "theirs");
  session << PlayTask(other, nullopt, 1, "/x", nullopt, "x", PlayTaskType::BuiltIn, false);

  const auto tasks = allPlayTasksFor(session, 7);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks.at(key), (PlayTasks{shared(1, ""), custom(7, 2, "")}));
  EXPECT_EQ(tasks.at(other).size(), 1u);

  EXPECT_TRUE(hasPlayTaskFor(session, key, 7));
  EXPECT_FALSE(hasPlayTaskFor(session, other, 7));
  EXPECT_FALSE(hasPlayTaskFor(session, key, 9));
}

TEST_F(PlayTaskTest, ThePrimaryTaskIsTheUsersChoiceOrTheBuiltInPrimaryOne) {
  try {
    primaryPlayTask(session, key, 7);
    FAIL();
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Could not retrieve primary play task for user '7' and game 'zarn_42'.");
  }

  session << shared(1, "play", PlayTaskType::BuiltInPrimary, true) << shared(2, "tools");
  EXPECT_EQ(primaryPlayTask(session, key, 7).label(), std::optional<std::string>("play"));

  // The user links an executable and makes it primary; the built-in primary task is demoted.
  session << shared(1, "play", PlayTaskType::BuiltInPrimary, false) << custom(7, 3, "mine", true);
  const PlayTask chosen = primaryPlayTask(session, key, 7);
  EXPECT_EQ(chosen.label(), std::optional<std::string>("mine"));
  EXPECT_EQ(chosen.type(), PlayTaskType::Custom);

  // Another user still starts the demoted built-in task, reported as primary.
  const PlayTask builtIn = primaryPlayTask(session, key, 8);
  EXPECT_EQ(builtIn.label(), std::optional<std::string>("play"));
  EXPECT_TRUE(builtIn.isPrimary());
}

TEST_F(PlayTaskTest, ASharedTaskMarkedPrimaryWinsOverTheDemotedBuiltInOne) {
  session << shared(1, "play", PlayTaskType::BuiltInPrimary, false) << shared(2, "tools", PlayTaskType::BuiltIn, true);
  EXPECT_EQ(primaryPlayTask(session, key, 7).label(), std::optional<std::string>("tools"));
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
