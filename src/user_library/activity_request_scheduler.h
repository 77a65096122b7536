#pragma once
// `ActivityRequestScheduler` answers the page's two questions about friends' activity: the
// activity feed of one release (`RetrieveActivityFeedAction` -> `ActivityFeedRetrievedAction`,
// always answered once the operation ends) and the signed-in user's friends' recent play sessions
// (`RetrieveFriendsRecentPlaySessionsAction` -> `FriendsRecentPlaySessionsRetrievedAction`, or a
// command error for "FriendsRecentPlaySessions"). Each request is one operation of the executor it
// is given; the sessions are cached per user in the product database while younger than the
// configured maximum age (0: never stale).
//
//   scheduling::OperationExecutor executor("Activity", 2);
//   ActivityRequestScheduler scheduler(sender, executor);
//   ...   // each step on the bus's thread: serviceCalls(); executor.runConsumers();

#include <chrono>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "fundamentals/simple_clock.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::scheduling {
class OperationExecutor;
}  // namespace tavrel::scheduling

namespace tavrel::user_library {

class ActivityRequestScheduler : public communication::ActionMonitor,
                                 public communication::ActionPublisher,
                                 public communication::ActionVisitor {
public:
  // Both must outlive the scheduler, and the executor's consumers must run on the bus's thread.
  // `clock` dates the cached sessions.
  ActivityRequestScheduler(
      http::AuthenticatedRequestSender& sender, scheduling::OperationExecutor& executor,
      const fundamentals::SystemClock& clock = fundamentals::stdChronoClock<std::chrono::system_clock>);
  ~ActivityRequestScheduler() override;

  void handleAction(const communication::Action& action) override;
  void visit(const RetrieveActivityFeedAction& action) override;
  void visit(const communication::RetrieveFriendsRecentPlaySessionsAction& action) override;

private:
  http::AuthenticatedRequestSender& sender_;
  scheduling::OperationExecutor& executor_;
  const fundamentals::SystemClock& clock_;
};

}  // namespace tavrel::user_library
