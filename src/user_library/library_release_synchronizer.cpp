#include "user_library/library_release_synchronizer.h"

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "external_platforms/import_actions.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"
#include "sql_fundamentals/library_release.h"

namespace tavrel::user_library {

LibraryReleaseSynchronizer::LibraryReleaseSynchronizer(scheduling::OperationExecutor& executor,
                                                       scheduling::SubSystemController& controller)
    : executor_(executor), controller_(controller) {}

void LibraryReleaseSynchronizer::handleAction(const communication::Action& action) { action.execute(*this); }

void LibraryReleaseSynchronizer::visit(const external_platforms::PruneLibraryReleasesAction& action) {
  const auto userId = action.userId();
  const auto platform = action.platform();
  executor_.runProducer<void*>(
      fmt::format("Pruning user {} '{}' library releases from the local database", userId, platform),
      [userId, platform](const fundamentals::AbortSignal&) {
        product_storage::tavrel_db::TavrelDb db("Prune library releases");
        sql_fundamentals::removeAllLibraryReleasesFor(db.session(), userId, platform);
        return scheduling::OperationExecutor::NoProducerReturnValue;
      },
      [userId, platform](void*) {
        service_library::Logger::Info("Completed pruning '{}' library releases for user {}", platform, userId);
      },
      [userId, platform](const std::exception& error) {
        service_library::Logger::Error("Failed to prune '{}' library releases for user {}. {}", platform, userId,
                                       error_handling::shortErrorMessage(error));
      });
}

}  // namespace tavrel::user_library
