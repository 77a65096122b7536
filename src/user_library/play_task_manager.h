#pragma once
// `PlayTaskManager` starts the play task a user asked to launch and keeps the executables users
// link to releases of their own (custom play tasks). Custom tasks are launched through game
// tracking, store releases and other platforms' releases through the bus. The file picker and
// game tracking are reached only through the two signals, which the creator connects.
//
//   PlayTaskManager manager([&] { return session.userId(); });   // a monitor of the bus from here on
//   QObject::connect(&manager, &PlayTaskManager::findExecutable, picker, [&](auto key, auto order) {
//     manager.linkExecutable(key, order, picker.pick());
//   });
//   manager.cleanupLinkedExecutables(executor);

#include <cstdint>
#include <functional>
#include <string>

#include <QObject>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "game_tracking/launch_request.h"

namespace tavrel::scheduling {
class OperationExecutor;
}

namespace tavrel::user_library {

class PlayTaskManager : public QObject,
                        public communication::ActionMonitor,
                        public communication::ActionPublisher,
                        public communication::ActionVisitor {
  Q_OBJECT

public:
  using UserIdFunction = std::function<std::uint64_t()>;

  explicit PlayTaskManager(UserIdFunction userId);

  void handleAction(const communication::Action& action) override;
  void visit(const communication::LaunchPlayTaskAction& action) override;
  void visit(const LinkExecutableAction& action) override;
  void visit(const SelectExecutableAction& action) override;
  void visit(const RemoveExecutablesAction& action) override;

  // The answer to `findExecutable`: the key and order that came with it and the picked file.
  void linkExecutable(const fundamentals::GameReleaseKey& key, fundamentals::Optional<unsigned int> order,
                      fundamentals::Optional<std::string> path);
  // Schedules the pruning of the user's linked executables that are gone or cannot be run.
  void cleanupLinkedExecutables(scheduling::OperationExecutor& executor);

signals:
  // The order is present when the user picks the file of an existing play task.
  void findExecutable(const fundamentals::GameReleaseKey& key, fundamentals::Optional<unsigned int> order);
  void launchCustomPlayTaskExecutable(const game_tracking::LaunchRequest& request);

private:
  UserIdFunction userId_;
};

namespace internals {
// Something exists at the path and the signed-in user may run it, whichever permission bits
// grant that.
bool userMayRun(const std::string& path);
}  // namespace internals

}  // namespace tavrel::user_library
