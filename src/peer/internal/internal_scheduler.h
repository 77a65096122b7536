#pragma once
// The way into the internal thread: work handed over from the game's thread (through the
// facade context) or from anywhere else runs at the internal thread's next processing step.
//
//   peerContext->GetInternalScheduler()->Schedule([context = peerContext] { ... on the internal thread ... });
//
// Safe to call from any thread.

#include <functional>
#include <memory>

#include "peer/zarn_utils/logging/context_logger.h"

namespace zarn {
class IDeferredTask;
}

namespace tavrel::peer {

class InternalThread;
class PeerContext;

class InternalScheduler {
public:
  InternalScheduler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext);
  ~InternalScheduler();
  InternalScheduler(const InternalScheduler&) = delete;
  InternalScheduler& operator=(const InternalScheduler&) = delete;

  void Schedule(std::shared_ptr<zarn::IDeferredTask> task);
  void Schedule(std::function<void()> work);
  // The thread to wake for scheduled work; set by that thread before anyone schedules.
  void SetInternalThread(InternalThread* thread) { thread_ = thread; }

private:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
  InternalThread* thread_ = nullptr;
};

}  // namespace tavrel::peer
