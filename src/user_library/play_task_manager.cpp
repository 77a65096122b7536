#include "user_library/play_task_manager.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "communication/game_actions.h"
#include "communication/message_queues.h"
#include "external_platforms/external_game_actions.h"
#include "file_system/path.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/singleton.h"
#include "fundamentals/supported_platform.h"
#include "offline_products/launch_action.h"
#include "preferences/preferences.h"
#include "product_management/product_settings.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/play_task.h"
#include "sql_fundamentals/user_play_tasks.h"
#include "user_library/user_library_actions.h"

namespace tavrel::user_library {

using fundamentals::GameReleaseKey;
using product_storage::tavrel_db::TavrelDb;
using service_library::Logger;
using sql_fundamentals::PlayTask;
using sql_fundamentals::PlayTaskType;

namespace internals {

bool userMayRun(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace internals

namespace {

bool somethingExistsAt(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::string workingDirectoryOf(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  const bool isBundle = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                        path.compare(dot + 1, std::string::npos, "app") == 0;
  if (isBundle) return path + "/Contents/MacOS";
  return fundamentals::path_algorithms::splitFilePathName(path).first;
}

}  // namespace

PlayTaskManager::PlayTaskManager(UserIdFunction userId) : userId_(std::move(userId)) {}

void PlayTaskManager::handleAction(const communication::Action& action) { action.execute(*this); }

void PlayTaskManager::visit(const communication::LaunchPlayTaskAction& action) {
  const GameReleaseKey& key = action.key();
  try {
    TavrelDb db("Checking for play tasks");
    const std::uint64_t user = userId_();
    // A launch that names its task needs no primary one.
    const std::uint64_t order = action.playTaskIndex()
                                    ? *action.playTaskIndex()
                                    : sql_fundamentals::primaryPlayTask(db.session(), key, user).order();
    PlayTask task(key, user, order);
    if (!sql_fundamentals::hasEntry(db.session(), task)) {
      Logger::Error("No play task found for game '{}' and user '{}' of ID '{}'", key.str(), user, order);
      return;
    }
    db.session() >> task;

    if (task.type() == PlayTaskType::Custom) {
      const std::string path = task.executablePath().value_or("");
      if (path.empty() || !somethingExistsAt(path)) {
        Logger::Error("Play task executable doesn't exist: {}.", path);
        return;
      }
      if (!internals::userMayRun(path)) {
        Logger::Error("Play task executable is not executable: {}.", path);
        return;
      }
      const std::string workingDirectory = workingDirectoryOf(path);
      std::string arguments = task.commandLineArgs().value_or("");
      if (action.launchParameters())
        offline_products::concatenateLaunchParameters(arguments, *action.launchParameters());
      const std::string label = task.label().value_or("");
      offline_products::LaunchAction launch(
          offline_products::LaunchType::fileTask, offline_products::LaunchCategory::linked_executable, "Generic",
          label.empty() ? "Custom play task" : label, path, arguments, workingDirectory, "", false, false, false, {});
      game_tracking::LaunchRequest request(
          std::move(launch), key, workingDirectory, std::nullopt,
          fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance().language(), "Generic", "");
      emit launchCustomPlayTaskExecutable(request);
    } else if (key.platform() == fundamentals::known_platform::Zarn) {
      publishAction<communication::ZarnLaunchGameAction>(key, communication::PlayTaskIndex(order),
                                                         action.launchParameters());
    } else {
      publishAction<external_platforms::ExternalLaunchGameAction>(key);
    }
  } catch (const std::exception& error) {
    Logger::Error("Failed to launch play-task for game '{}' and user '{}'. {}", key.str(), userId_(), error.what());
  }
}

void PlayTaskManager::visit(const LinkExecutableAction& action) { emit findExecutable(action.key(), std::nullopt); }

void PlayTaskManager::visit(const SelectExecutableAction& action) {
  emit findExecutable(action.key(), action.playTaskId());
}

void PlayTaskManager::visit(const RemoveExecutablesAction& action) {
  TavrelDb db("Removing all executables for a release.");
  sql_fundamentals::deleteEntry(db.session(), sql_fundamentals::UserPlayTasks(action.key(), userId_()));
  communication::message_queues::pushGenericGameDataChangedForGrk(action.key());
}

void PlayTaskManager::linkExecutable(const GameReleaseKey& key, fundamentals::Optional<unsigned int> order,
                                     fundamentals::Optional<std::string> path) {
  if (path && !path->empty()) {
    const file_system::Path file(*path);
    if (!somethingExistsAt(file.string())) {
      Logger::Error("Can't link non executable file, because it doesn't exist: {}.", file.string());
      return;
    }
    if (!internals::userMayRun(file.string())) {
      Logger::Error("Can't link non executable file, because it is not executable: {}.", file.string());
      return;
    }
    if (order) {
      publishAction<ExecutableSelectedAction>(key, *order, file.string());
    } else {
      TavrelDb db("Adding a new play task for linked executable.");
      const std::uint64_t user = userId_();
      db.session() << product_management::ProductSettings(key, false, false, false, false, true, std::nullopt,
                                                          std::nullopt, std::nullopt)
                   << PlayTask(key, user, 1, *path, std::string(),
                               fundamentals::path_algorithms::splitFilePathName(*path).second, PlayTaskType::Custom,
                               true);
      publishAction<communication::NotifyGameInstalledAction>(key, std::vector<GameReleaseKey>{key});
      communication::message_queues::pushGenericGameDataChangedForGrk(key);
    }
    publishAction<ExecutableFileLinkedAction>(key);
  } else if (!path && order) {
    publishAction<ExecutableSelectedAction>(key, *order, std::nullopt);
  } else {
    Logger::Info("Failed to link executable with no path, user '{}' and game '{}'.", userId_(), key.str());
  }
}

void PlayTaskManager::cleanupLinkedExecutables(scheduling::OperationExecutor& executor) {
  const std::uint64_t user = userId_();
  using Pruned = communication::message_queues::GameReleaseKeys;
  executor.runProducer<Pruned>(
      "Pruning non-existing linked executables",
      [user](const fundamentals::AbortSignal&) {
        TavrelDb db("Pruning non-existing linked executables");
        Pruned pruned;
        for (const auto& [key, tasks] : sql_fundamentals::allPlayTasksFor(db.session(), user)) {
          if (key.platform() != fundamentals::known_platform::Generic) continue;
          for (const auto& task : tasks) {
            const auto& path = task.executablePath();
            if (path && !path->empty() && internals::userMayRun(file_system::Path(*path).localized().string()))
              continue;
            sql_fundamentals::deleteEntry(db.session(), task);
            pruned.insert(key);
          }
        }
        return pruned;
      },
      [user](Pruned&& pruned) {
        Logger::Debug("Pruned {} linked executables for user {}.", pruned.size(), user);
        communication::message_queues::pushGenericGameDataChangedForGrk(pruned);
      },
      [](const std::exception& error) {
        Logger::Error("Error while pruning linked executables table, error {}", error.what());
      });
}

}  // namespace tavrel::user_library
