#include "user_library/play_task_manager.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/game_actions.h"
#include "communication/message_queues.h"
#include "external_platforms/external_game_actions.h"
#include "product_management/product_settings.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/play_task.h"
#include "tests/support/log_capture.h"
#include "user_library/user_library_actions.h"

namespace tavrel::user_library {
namespace {

using communication::ClientMonitorRegistry;
using fundamentals::GameReleaseKey;
using product_storage::tavrel_db::TavrelDb;
using sql_fundamentals::PlayTask;
using sql_fundamentals::PlayTaskType;
using testing::ElementsAre;

constexpr std::uint64_t userId = 77;

class PlayTaskPublishedActions : public communication::ActionMonitor {
public:
  void handleAction(const communication::Action& action) override { actions.push_back(action.clone()); }

  template <typename Concrete>
  std::vector<const Concrete*> drained() {
    ClientMonitorRegistry::Instance().serviceCalls();
    std::vector<const Concrete*> found;
    for (const auto& action : actions)
      if (const auto* concrete = dynamic_cast<const Concrete*>(action.get())) found.push_back(concrete);
    return found;
  }
  std::size_t count() {
    ClientMonitorRegistry::Instance().serviceCalls();
    return actions.size();
  }

  std::vector<std::unique_ptr<communication::Action>> actions;
};

class PlayTaskManagerTest : public testing::Test {
protected:
  void SetUp() override {
    removeDatabase();
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    folder_ = std::filesystem::temp_directory_path() / ("play-tasks-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    queue_ = communication::MessageQueuesRegistry::Instance().registerQueue<communication::GameDataChangedEvent>(
        communication::MessageQueueId::GameDataChanged);
    QObject::connect(&manager_, &PlayTaskManager::launchCustomPlayTaskExecutable,
                     [this](const game_tracking::LaunchRequest& request) { launched_.push_back(request); });
    QObject::connect(&manager_, &PlayTaskManager::findExecutable,
                     [this](const GameReleaseKey& key, fundamentals::Optional<unsigned int> order) {
                       asked_.emplace_back(key.str(), order);
                     });
  }
  void TearDown() override {
    communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
    std::filesystem::remove_all(folder_);
    removeDatabase();
  }

  static void removeDatabase() {
    const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  }

  std::string file(const std::string& name, mode_t mode) {
    const auto path = (folder_ / name).string();
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
    return path;
  }

  static void store(const PlayTask& task) {
    TavrelDb db("test");
    db.session() << task;
  }
  static std::vector<std::uint64_t> storedOrders(const GameReleaseKey& key) {
    TavrelDb db("test");
    std::vector<std::uint64_t> orders;
    const auto all = sql_fundamentals::allPlayTasksFor(db.session(), userId);
    if (auto found = all.find(key); found != all.end())
      for (const auto& task : found->second) orders.push_back(task.order());
    std::sort(orders.begin(), orders.end());
    return orders;
  }
  std::set<std::string> changedKeys() {
    std::set<std::string> keys;
    while (auto event = queue_->tryPop())
      for (const auto& key : event->keys) keys.insert(key.str());
    return keys;
  }

  bool logged(const std::string& text) const { return log_.lines().find(text) != std::string::npos; }

  void launch(const GameReleaseKey& key, std::optional<std::uint64_t> order,
              std::optional<std::string> parameters = std::nullopt) {
    std::optional<communication::PlayTaskIndex> index;
    if (order) index.emplace(*order);
    manager_.handleAction(communication::LaunchPlayTaskAction(key, index, parameters));
  }

  std::filesystem::path folder_;
  std::shared_ptr<fundamentals::ConcurrentQueue<communication::GameDataChangedEvent>> queue_;
  PlayTaskManager manager_{[] { return userId; }};
  std::vector<game_tracking::LaunchRequest> launched_;
  std::vector<std::pair<std::string, fundamentals::Optional<unsigned int>>> asked_;
  PlayTaskPublishedActions published_;
  test_support::LogCapture log_;
};

TEST_F(PlayTaskManagerTest, StoreAndOtherPlatformsLaunchThroughTheBus) {
  const GameReleaseKey zarn("zarn_42"), steam("steam_730");
  store(PlayTask(zarn, std::nullopt, 1, std::nullopt, std::nullopt, "Play", PlayTaskType::BuiltInPrimary, true));
  store(PlayTask(zarn, std::nullopt, 2, std::nullopt, std::nullopt, "Editor", PlayTaskType::BuiltIn, false));
  store(PlayTask(steam, std::nullopt, 1, std::nullopt, std::nullopt, "Play", PlayTaskType::BuiltInPrimary, true));

  launch(zarn, std::nullopt);
  launch(zarn, 2, "-windowed");
  launch(steam, std::nullopt);

  const auto zarnLaunches = published_.drained<communication::ZarnLaunchGameAction>();
  ASSERT_EQ(zarnLaunches.size(), 2u);
  EXPECT_EQ(zarnLaunches[0]->playTaskIndex(), 1u);
  EXPECT_EQ(zarnLaunches[0]->launchParameters(), std::nullopt);
  EXPECT_EQ(zarnLaunches[1]->playTaskIndex(), 2u);
  EXPECT_EQ(zarnLaunches[1]->launchParameters(), "-windowed");
  const auto external = published_.drained<external_platforms::ExternalLaunchGameAction>();
  ASSERT_EQ(external.size(), 1u);
  EXPECT_EQ(external[0]->key(), steam);
  EXPECT_TRUE(launched_.empty());
}

TEST_F(PlayTaskManagerTest, ANamedOrderNeedsNoPrimaryTaskButAMissingOneLaunchesNothing) {
  const GameReleaseKey key("zarn_42");
  store(PlayTask(key, std::nullopt, 2, std::nullopt, std::nullopt, "Editor", PlayTaskType::BuiltIn, false));

  launch(key, 2);
  ASSERT_EQ(published_.drained<communication::ZarnLaunchGameAction>().size(), 1u);

  launch(key, std::nullopt);
  EXPECT_TRUE(logged("Failed to launch play-task for game 'zarn_42' and user '77'."));
  launch(key, 5);
  EXPECT_TRUE(logged("No play task found for game 'zarn_42' and user '77' of ID '5'"));
  EXPECT_EQ(published_.count(), 1u);
}

TEST_F(PlayTaskManagerTest, CustomTasksGoToGameTrackingWhenTheirFileCanBeRun) {
  const GameReleaseKey key("generic_1");
  const auto tool = file("tool.sh", 0700);
  std::filesystem::create_directories(folder_ / "Game.app");
  std::filesystem::create_directories(folder_ / "Other.APP");
  const auto plain = file("plain", 0644);
  struct Case {
    std::string path;
    std::optional<std::string> arguments;
    std::optional<std::string> label;
    std::optional<std::string> parameters;
    std::string workingDirectory, expectedArguments, name;
  };
  const std::vector<Case> cases{
      {tool, "-a", "Tool", "-b", folder_.string(), "-a -b", "Tool"},
      {tool, std::nullopt, std::nullopt, "-b", folder_.string(), "-b", "Custom play task"},
      {(folder_ / "Game.app").string(), "", "Game", std::nullopt, (folder_ / "Game.app/Contents/MacOS").string(), "",
       "Game"},
      {(folder_ / "Other.APP").string(), "-x", "Other", std::nullopt, folder_.string(), "-x", "Other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    launched_.clear();
    store(PlayTask(key, userId, 1, c.path, c.arguments, c.label, PlayTaskType::Custom, true));
    launch(key, std::nullopt, c.parameters);
    ASSERT_EQ(launched_.size(), 1u);
    const auto& request = launched_.front();
    EXPECT_EQ(request.key(), key);
    EXPECT_EQ(request.title(), "Generic");
    EXPECT_EQ(request.gameFolder(), c.workingDirectory);
    EXPECT_EQ(request.action().path, c.path);
    EXPECT_EQ(request.action().workingDir, c.workingDirectory);
    EXPECT_EQ(request.action().arguments, c.expectedArguments);
    EXPECT_EQ(request.action().name, c.name);
    EXPECT_EQ(request.action().category, offline_products::LaunchCategory::linked_executable);
  }

  launched_.clear();
  store(PlayTask(key, userId, 1, plain, "", "Plain", PlayTaskType::Custom, true));
  launch(key, std::nullopt);
  store(PlayTask(key, userId, 1, (folder_ / "gone").string(), "", "Gone", PlayTaskType::Custom, true));
  launch(key, std::nullopt);
  EXPECT_TRUE(launched_.empty());
  EXPECT_TRUE(logged("Play task executable is not executable: " + plain + "."));
  EXPECT_TRUE(logged("Play task executable doesn't exist: " + (folder_ / "gone").string() + "."));
  EXPECT_EQ(published_.count(), 0u);
}

TEST_F(PlayTaskManagerTest, LinkingStoresACustomPrimaryTaskAndItsSettings) {
  const GameReleaseKey key("generic_1");
  manager_.handleAction(LinkExecutableAction(key));
  manager_.handleAction(SelectExecutableAction(key, 3));
  EXPECT_THAT(asked_, ElementsAre(std::pair<std::string, fundamentals::Optional<unsigned int>>{"generic_1", {}},
                                  std::pair<std::string, fundamentals::Optional<unsigned int>>{"generic_1", 3u}));

  // Owner-only execution is enough for the user who owns the file.
  const auto tool = file("tool.sh", 0700);
  manager_.linkExecutable(key, std::nullopt, tool);
  {
    TavrelDb db("test");
    PlayTask stored(key, userId, 1);
    db.session() >> stored;
    EXPECT_EQ(stored.executablePath(), tool);
    EXPECT_EQ(stored.commandLineArgs(), "");
    EXPECT_EQ(stored.label(), "tool.sh");
    EXPECT_EQ(stored.type(), PlayTaskType::Custom);
    EXPECT_TRUE(stored.isPrimary());
    const auto settings = product_management::ProductSettings::storedSettingsOrDefault(key, db.session());
    EXPECT_FALSE(settings.autoUpdateEnabled);
    EXPECT_FALSE(settings.overlayEnabled);
    EXPECT_TRUE(settings.customLaunchParameters);
  }
  const auto installed = published_.drained<communication::NotifyGameInstalledAction>();
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_THAT(installed[0]->allKeys(), ElementsAre(key));
  EXPECT_EQ(published_.drained<ExecutableFileLinkedAction>().size(), 1u);
  EXPECT_TRUE(changedKeys().contains("generic_1"));
}

TEST_F(PlayTaskManagerTest, ChoosingAFileForAnOrderOnlyReportsIt) {
  const GameReleaseKey key("generic_1");
  const auto tool = file("tool.sh", 0755);
  manager_.linkExecutable(key, 2u, tool);
  manager_.linkExecutable(key, 4u, std::nullopt);
  const auto selected = published_.drained<ExecutableSelectedAction>();
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0]->playTaskId(), 2u);
  EXPECT_EQ(selected[0]->executablePath(), tool);
  EXPECT_EQ(selected[1]->playTaskId(), 4u);
  EXPECT_EQ(selected[1]->executablePath(), std::nullopt);
  EXPECT_EQ(published_.drained<ExecutableFileLinkedAction>().size(), 1u);
  EXPECT_TRUE(storedOrders(key).empty());
}

TEST_F(PlayTaskManagerTest, LinkingRefusesMissingEmptyAndNonExecutableFiles) {
  const GameReleaseKey key("generic_1");
  const auto plain = file("plain", 0644);
  manager_.linkExecutable(key, std::nullopt, plain);
  manager_.linkExecutable(key, 1u, (folder_ / "gone").string());
  manager_.linkExecutable(key, 1u, std::string());
  manager_.linkExecutable(key, std::nullopt, std::nullopt);
  EXPECT_EQ(published_.count(), 0u);
  EXPECT_TRUE(storedOrders(key).empty());
  EXPECT_TRUE(logged("Can't link non executable file, because it is not executable: " + plain + "."));
  EXPECT_TRUE(logged("Can't link non executable file, because it doesn't exist: "));
  EXPECT_TRUE(logged("Failed to link executable with no path, user '77' and game 'generic_1'."));
}

TEST_F(PlayTaskManagerTest, RemovingAndPruningLinkedExecutables) {
  const GameReleaseKey generic("generic_1"), other("generic_2"), steam("steam_730");
  const auto tool = file("tool.sh", 0700);
  store(PlayTask(generic, userId, 1, tool, "", "Tool", PlayTaskType::Custom, true));
  store(PlayTask(generic, userId, 2, (folder_ / "gone").string(), "", "Gone", PlayTaskType::Custom, false));
  store(PlayTask(generic, userId, 3, file("plain", 0644), "", "Plain", PlayTaskType::Custom, false));
  store(PlayTask(other, userId, 1, "", "", "Empty", PlayTaskType::Custom, true));
  store(PlayTask(steam, userId, 1, (folder_ / "gone").string(), "", "Gone", PlayTaskType::Custom, true));

  changedKeys();
  scheduling::OperationExecutor executor("play tasks", 1);
  manager_.cleanupLinkedExecutables(executor);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!logged("Error while pruning") && !logged("Pruned 2 linked executables for user 77.") &&
         std::chrono::steady_clock::now() < deadline) {
    executor.runConsumers();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(logged("Pruned 2 linked executables for user 77.")) << log_.lines();
  EXPECT_THAT(storedOrders(generic), ElementsAre(1u));
  EXPECT_TRUE(storedOrders(other).empty());
  EXPECT_THAT(storedOrders(steam), ElementsAre(1u));
  EXPECT_EQ(changedKeys(), (std::set<std::string>{"generic_1", "generic_2"}));

  manager_.handleAction(RemoveExecutablesAction(generic));
  EXPECT_TRUE(storedOrders(generic).empty());
  EXPECT_THAT(storedOrders(steam), ElementsAre(1u));
  EXPECT_EQ(changedKeys(), (std::set<std::string>{"generic_1"}));
}

}  // namespace
}  // namespace tavrel::user_library
