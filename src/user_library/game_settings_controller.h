#pragma once
// `GameSettingsController` carries out what the page's settings of one game ask for, as one
// operation of the executor it is given: for a store game (`ApplyGameSettingsAction`) the
// request is merged into the stored settings (`internals::prepareGameSettings`), stored with
// the user's play tasks and DLC choices (`internals::applyGameSettings`), and when the
// installed game must change the update callback gets the build to reach; a game that is being
// modified is left untouched. A game of another platform keeps only its overlay and custom play
// tasks. The branch password is stored only in the settings' protected form and never logged.
//
//   GameSettingsController controller(executor, [&](ProductBuildIdentification& build) { update(build); });
//   ...   // each step on the bus's thread: serviceCalls(); executor.runConsumers();

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "product_management/product_build_identification.h"
#include "product_management/product_settings.h"
#include "sql_fundamentals/play_task.h"

namespace tavrel::scheduling {
class OperationExecutor;
}  // namespace tavrel::scheduling

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::user_library {

class GameSettingsController : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  using UpdateCallback = std::function<void(product_management::ProductBuildIdentification&)>;

  // The executor must be shut down before the controller goes; `update` may not be empty.
  GameSettingsController(scheduling::OperationExecutor& executor, UpdateCallback update);
  ~GameSettingsController() override;

  void handleAction(const communication::Action& action) override;
  void visit(const external_platforms::ExternalApplyGameSettingsAction& action) override;
  void visit(const frontend_communication::ApplyGameSettingsAction& action) override;

private:
  scheduling::OperationExecutor& executor_;
  UpdateCallback update_;
};

namespace internals {

template <typename T>
using Optional = fundamentals::Optional<T>;

// The release's settings with the request merged in: the installed product's when the store
// release is installed, else the stored ones or the defaults. Selecting a build turns an
// untouched auto-update off; touching auto-update drops a build while auto-update is on.
// Writes nothing.
product_management::ProductSettings prepareGameSettings(
    const fundamentals::GameReleaseKey& key, const Optional<Optional<std::uint64_t>>& buildId,
    const Optional<Optional<std::string>>& branch, const Optional<Optional<std::string>>& branchPassword,
    const Optional<bool>& overlay, const Optional<bool>& playTasksEnabled, const Optional<bool>& cloudStorage,
    const Optional<bool>& autoUpdate, sql_fundamentals::DatabaseSession& session);

// Stores `settings` (prepared from the same request), the play tasks and the DLC choices; returns
// the build the installed game must be updated to, or nothing. A release that is not an
// installed store game only gets its settings and play tasks stored.
Optional<product_management::ProductBuildIdentification> applyGameSettings(
    const fundamentals::GameReleaseKey& key, std::uint64_t userId, const product_management::ProductSettings& settings,
    const Optional<Optional<std::uint64_t>>& buildId, const Optional<Optional<std::string>>& branch,
    const Optional<bool>& autoUpdate, const Optional<fundamentals::language::Language>& language,
    const Optional<std::set<fundamentals::ProductId>>& dlcs, bool globalAutoUpdate,
    const Optional<std::unordered_set<sql_fundamentals::PlayTask>>& playTasks,
    sql_fundamentals::DatabaseSession& session);

}  // namespace internals

}  // namespace tavrel::user_library
