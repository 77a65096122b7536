#pragma once
// `LibraryReleaseSynchronizer` forgets, in the product database, the user's library releases of
// a platform whose external account was disconnected everywhere (`PruneLibraryReleasesAction`).
//
//   LibraryReleaseSynchronizer synchronizer(sharedExecutor, subSystemController);   // on the bus
//   ...   // the executor's owner runs its consumers

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"

namespace tavrel::scheduling {
class OperationExecutor;
class SubSystemController;
}  // namespace tavrel::scheduling

namespace tavrel::user_library {

class LibraryReleaseSynchronizer : public communication::ActionMonitor,
                                   public communication::ActionPublisher,
                                   public communication::ActionVisitor {
public:
  // Both must outlive the synchronizer.
  LibraryReleaseSynchronizer(scheduling::OperationExecutor& executor, scheduling::SubSystemController& controller);

  void handleAction(const communication::Action& action) override;
  void visit(const external_platforms::PruneLibraryReleasesAction& action) override;

private:
  scheduling::OperationExecutor& executor_;
  scheduling::SubSystemController& controller_;
};

}  // namespace tavrel::user_library
